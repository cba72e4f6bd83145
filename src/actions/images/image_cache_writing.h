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
};

/// `writeImageToScreenshotCache` into `folder` at `now`, off the main thread. When
/// `cancellation` fired by the time the file is written, the file is removed again and
/// CancellationError thrown. Throws RuleImageActionError for a failed write (nothing left
/// behind).
QCoro::Task<QString> writeImageToCache(QImage image, QString typeIdentifier, QString extension,
                                       QString prefix, QVariantMap properties, QString folder, QDateTime now,
                                       CancellationToken cancellation);

} // namespace mivo
