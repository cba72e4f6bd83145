#pragma once

#include "platform/cancellation_token.h"

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

namespace mivo {

class Clock;

/// Where the image actions store their files, and the clock that names them.
struct RuleImageCacheLocation {
    QString folder;
    const Clock* clock = nullptr;
    /// Where a write's hidden temporary is noted (TemporaryItemRecords); empty: nowhere.
    QString temporaryRecords;
};

/// `writeImageToScreenshotCache` into `folder` at `now`, its temporary noted in
/// `temporaryRecords`, off the main thread. When
/// `cancellation` fired by the time the file is written, the file is removed again and
/// CancellationError thrown. Throws RuleImageActionError for a failed write (nothing left
/// behind), HelperMissingError for a HEIC while the HEIF helper is missing.
QCoro::Task<QString> writeImageToCache(QImage image, QString typeIdentifier, QString extension,
                                       QString prefix, QVariantMap properties, QString folder,
                                       QString temporaryRecords, QDateTime now,
                                       CancellationToken cancellation);

} // namespace mivo
