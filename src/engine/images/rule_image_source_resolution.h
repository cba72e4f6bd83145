#pragma once

#include "engine/actions/rule_action_handler.h"
#include "engine/images/rule_image_action_error.h"
#include "engine/records/rule_logger_logged_value.h"
#include "model/configurations/rule_image_source_configuration.h"

#include <QDateTime>
#include <QImage>
#include <qcoro/qcorotask.h>

namespace mivo {

/// The largest side of an image that is read or made, in pixels.
inline constexpr qint64 kImageMaximumSide = 32768;
/// The most pixels of an image that is read or made.
inline constexpr qint64 kImageMaximumPixels = 100'000'000;

/// Whether a width and height lie within the image limits: each side 1 to 32,768 pixels, and
/// width at most 100,000,000 / height (whole division).
bool imageSizeIsWithinLimits(qint64 width, qint64 height);

/// A decoded source image.
struct RuleResolvedImage {
    /// The first image of the file.
    QImage image;
    /// The type the file's content has ("public.png", "public.jpeg", "org.webmproject.webp").
    QString typeIdentifier;
    /// Where the image came from, for the caller's log details; never the file's path.
    RuleLoggerLoggedValue sourceDetails;
};

/// The image file a folder or variable source names.
struct RuleResolvedImagePath {
    QString path;
    RuleLoggerLoggedValue sourceDetails;
};

/// Decodes the image source in parameter `parameterID` of the context's configuration: one
/// image file, the image a folder's filters and selection choose, or the image path a variable
/// holds. Stored and variable paths are trimmed and a leading "~" expanded; a relative path is
/// `sourceUnavailable` (a folder path `folderUnavailable`). The size is read from the file's
/// header and checked against the limits before anything is decoded; decoding runs off the
/// calling thread. Throws RuleImageActionError (`missingSource` carries `componentKey`),
/// HelperMissingError for a HEIF file while the HEIF helper is missing, or CancellationError
/// when the context's cancellation fired before a file was read.
QCoro::Task<RuleResolvedImage> resolveImageSource(RuleActionContext context, QString parameterID,
                                                  RuleComponentKey componentKey);

/// The image file a folder source chooses: regular, non-hidden image files of `folderPath`
/// whose name without extension contains the name filter (case ignored) and whose extension
/// fits the type filter, ordered by the selection. Throws RuleImageActionError.
QCoro::Task<RuleResolvedImagePath> resolveImageSourceURLs(RuleImageSourceConfiguration configuration,
                                                          RuleActionContext context);

/// The image path an Image Variable holds. Throws RuleImageActionError.
QCoro::Task<RuleResolvedImagePath> resolveImageSourceVariable(RuleVariableReference reference,
                                                              RuleActionContext context);

/// Reads and decodes the first image of the file at the absolute `path`. Blocking: call it
/// off the main thread. Throws RuleImageActionError (`unreadableSource`, `imageTooLarge`), or
/// HelperMissingError for a HEIF file while the HEIF helper is missing.
RuleResolvedImage readImageFile(const QString& path);

/// The type identifier of an image format name of Qt's image reader ("png" gives
/// "public.png"); "public.image" for a format without one of its own.
QString imageTypeIdentifier(const QByteArray& format);

/// One candidate of a folder source.
struct RuleImageFolderEntry {
    /// The file's name, extension included.
    QString name;
    /// None when it could not be read.
    std::optional<QDateTime> modifiedAt;
};

/// Orders folder entries as `selection` asks: by name (case ignored, digit runs by value,
/// ties in plain order) for `first` and the reverse for `last`; newest or oldest modification
/// first, unreadable dates counting as the distant past and equal dates by name.
void orderImageFolderEntries(QList<RuleImageFolderEntry>& entries, RuleImageFolderSelection selection);

/// "jpeg" for the extensions jpg and jpeg, else the lower-cased extension itself.
QString imageFileTypeKey(const QString& fileName);

} // namespace mivo
