#pragma once

#include "engine/images/heif_codec.h"
#include "model/configurations/rule_image_source_configuration.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <utility>

namespace mivo {

/// The name of a new file in the image cache: `prefix`, "-", the UTC time of `now` with
/// milliseconds and "-" for ":" ("2024-03-05T14-07-09.123Z"), "-", the first eight upper-case
/// hex digits of a new UUID, ".", `extension`.
QString screenshotCacheFileName(const QString& prefix, const QDateTime& now, const QString& extension);

/// Writes `image` into the image cache `folder` (made when missing) as a new file of the type
/// `typeIdentifier` ("public.png", "public.jpeg", "public.tiff", "org.webmproject.webp"),
/// named by `screenshotCacheFileName`, and returns its path. `properties` go to the image
/// writer: "quality" and "compression" (integers) set those, other keys are stored as texts.
/// The cache is pruned before the write and again after it (keeping the new file), with the
/// cache's limits; `now` is the time of the call, later times are derived from it.
///
/// HEIC ("public.heic") is written through libheif, in the HEIF helper (`encodeHeic`), with the
/// "quality" property alone; `stop`, when given, ends its encoding (a `fileWriteFailed`). A
/// missing helper throws HelperMissingError.
///
/// The file is written whole as a hidden ".mivo-write-<UUID>" in `folder` and then renamed to
/// its name (never over anything): nothing stands under that name until the image is complete.
/// With `temporaryRecords` (TemporaryItemRecords' folder), the temporary is noted there before
/// it is made and the note dropped once it is gone, so that the start after a killed write
/// removes it.
///
/// Blocking, any thread; writes from all threads run one at a time. Throws RuleImageActionError:
/// `unsupportedFormat` for a type no writer here makes, `fileWriteFailed` for
/// any failure to make the folder, prune or write; nothing of a failed write is left behind.
QString writeImageToScreenshotCache(const QImage& image, const QString& typeIdentifier,
                                    const QString& extension, const QString& prefix,
                                    const QVariantMap& properties, const QString& folder,
                                    const QDateTime& now, const QString& temporaryRecords = QString(),
                                    const HeifWorkStop* stop = nullptr);

/// The formats `writeImageToScreenshotCache` can write here, as Qt's image writer names them
/// ("png", "jpeg", ...): Qt's own and "heic" (the HEIF helper's). Any thread.
QList<QByteArray> writableImageFormats();

/// The output type (identifier, extension) of an action that keeps its source's type: PNG,
/// JPEG ("jpg"), HEIC and TIFF. Throws RuleImageActionError `unsupportedFormat` for any other.
std::pair<QString, QString> imageOutputType(const QString& typeIdentifier);

/// Scales `image`: by `scale` percent, or down (never up) to fit `maximumWidth` ×
/// `maximumHeight`. Sides are rounded half away from zero and raised to at least 1. Returns
/// the image itself when the size stays; else an sRGB premultiplied-alpha bitmap drawn with
/// smooth interpolation. Throws RuleImageActionError `imageTooLarge` past the image limits,
/// `renderFailed` when no bitmap could be made. Pure; any thread.
QImage resizeImageBitmap(const QImage& image, RuleImageResizeMode mode, qint64 maximumWidth,
                         qint64 maximumHeight, qint64 scale);

/// A name split at a final " (N)", N a decimal integer above 0 (a leading sign allowed):
/// "Report (2) (3)" gives "Report (2)" and 3. Any other name is its own base, with no number.
struct RuleNumberedName {
    QString baseName;
    std::optional<qint64> number;
    friend bool operator==(const RuleNumberedName&, const RuleNumberedName&) = default;
};
RuleNumberedName parseNumberedName(const QString& name);

} // namespace mivo
