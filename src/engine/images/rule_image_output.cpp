#include "engine/images/rule_image_output.h"

#include "engine/images/heif_codec.h"
#include "engine/images/rule_image_action_error.h"
#include "engine/images/rule_image_source_resolution.h"
#include "platform/file_access.h"
#include "storage/file_operations.h"
#include "storage/screenshot_cache.h"
#include "storage/temporary_item_records.h"

#include <QColorSpace>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QImageWriter>
#include <QRegularExpression>
#include <QUuid>
#include <cmath>
#include <mutex>

namespace mivo {

namespace {

using Case = RuleImageActionError::Case;

/// The image writer's format name of a type identifier; empty for a type no writer knows.
QByteArray writerFormat(const QString& typeIdentifier) {
    static const QHash<QString, QByteArray> formats{
        {QStringLiteral("public.png"), "png"},        {QStringLiteral("public.jpeg"), "jpeg"},
        {QStringLiteral("public.tiff"), "tiff"},      {QStringLiteral("org.webmproject.webp"), "webp"},
        {QStringLiteral("public.heic"), "heic"},      {QStringLiteral("com.compuserve.gif"), "gif"},
        {QStringLiteral("com.microsoft.bmp"), "bmp"},
    };
    return formats.value(typeIdentifier);
}

std::mutex& cacheWriteLock() {
    static std::mutex lock;
    return lock;
}

void applyProperties(QImageWriter& writer, const QVariantMap& properties) {
    for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
        if (it.key() == u"quality") {
            writer.setQuality(it.value().toInt());
        } else if (it.key() == u"compression") {
            writer.setCompression(it.value().toInt());
        } else {
            writer.setText(it.key(), it.value().toString());
        }
    }
}

/// The cache folder, private to the user whether it was made now or stood there already.
void prepareCacheFolder(const QString& folder) {
    if (makeOwnerOnlyFolder(folder) != 0) {
        throw RuleImageActionError(Case::fileWriteFailed);
    }
}

/// Writes `image` into `file`: HEIC through libheif (Qt has no writer for it; only the
/// "quality" property applies), every other format through Qt's image writer.
bool encodeImage(QFile& file, const QImage& image, const QByteArray& format, const QVariantMap& properties,
                 const HeifWorkStop* stop) {
    if (format == "heic") {
        const QByteArray encoded =
            encodeHeic(image, properties.value(QStringLiteral("quality"), -1).toInt(), stop);
        return file.write(encoded) == encoded.size();
    }
    QImageWriter writer(&file, format);
    applyProperties(writer, properties);
    return writer.write(image);
}

void writeImageFile(const QImage& image, const QByteArray& format, const QVariantMap& properties,
                    const QString& target, const HeifWorkStop* stop) {
    QFile file(target);
    // A new name: never replace whatever might stand there. Captures show what was on the
    // user's screen: no one else may read them.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        throw RuleImageActionError(Case::fileWriteFailed);
    }
    if (!encodeImage(file, image, format, properties, stop) || !file.flush()) {
        throw RuleImageActionError(Case::fileWriteFailed);
    }
    file.close();
    if (file.error() != QFileDevice::NoError) {
        throw RuleImageActionError(Case::fileWriteFailed);
    }
}

} // namespace

QString screenshotCacheFileName(const QString& prefix, const QDateTime& now, const QString& extension) {
    const QString stamp = now.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH-mm-ss.zzz")) + u'Z';
    const QString unique = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().left(8);
    return prefix + u'-' + stamp + u'-' + unique + u'.' + extension;
}

QString writeImageToScreenshotCache(const QImage& image, const QString& typeIdentifier,
                                    const QString& extension, const QString& prefix,
                                    const QVariantMap& properties, const QString& folder,
                                    const QDateTime& now, const QString& temporaryRecords,
                                    const HeifWorkStop* stop) {
    const std::lock_guard lock(cacheWriteLock());
    QElapsedTimer elapsed;
    elapsed.start();
    const QString target = QDir(folder).filePath(screenshotCacheFileName(prefix, now, extension));
    // Written whole under a hidden name (which the cache's prune neither counts nor removes)
    // and renamed at the end: a write killed halfway never leaves a partial image under a name
    // of the cache, and its note has the next start remove the temporary.
    const QString temporary = QDir(folder).filePath(
        QStringLiteral(".mivo-write-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    const std::optional<TemporaryItemRecords> records =
        temporaryRecords.isEmpty() ? std::nullopt : std::optional(TemporaryItemRecords(temporaryRecords));
    QString note;
    bool renamed = false;
    try {
        try {
            prepareCacheFolder(folder);
            pruneScreenshotCache(now, std::nullopt, folder);
        } catch (const std::exception&) {
            throw RuleImageActionError(Case::fileWriteFailed);
        }
        const QByteArray format = writerFormat(typeIdentifier);
        if (format.isEmpty() || !writableImageFormats().contains(format)) {
            throw RuleImageActionError(Case::unsupportedFormat);
        }
        if (records) {
            // Noted before the temporary is made.
            note = records->add({temporary, std::nullopt});
        }
        writeImageFile(image, format, properties, temporary, stop);
        try {
            moveFile(temporary, target);
            renamed = true;
            prepareCacheFolder(folder);
            pruneScreenshotCache(now.addMSecs(elapsed.elapsed()), target, folder);
        } catch (const std::exception&) {
            throw RuleImageActionError(Case::fileWriteFailed);
        }
    } catch (...) {
        if (renamed) {
            QFile::remove(target);
        }
        // A temporary that cannot be removed keeps its note, for the next start to remove it.
        if ((QFile::remove(temporary) || !entryAttributes(temporary)) && records) {
            records->remove(note);
        }
        throw;
    }
    if (records) {
        records->remove(note);
    }
    return target;
}

QList<QByteArray> writableImageFormats() {
    QList<QByteArray> formats = QImageWriter::supportedImageFormats();
    // Written by libheif, in Mivo's own helper: a missing helper fails the write with its name.
    if (!formats.contains("heic")) {
        formats.append("heic");
    }
    return formats;
}

std::pair<QString, QString> imageOutputType(const QString& typeIdentifier) {
    static const std::pair<QString, QString> kept[] = {
        {QStringLiteral("public.png"), QStringLiteral("png")},
        {QStringLiteral("public.jpeg"), QStringLiteral("jpg")},
        {QStringLiteral("public.heic"), QStringLiteral("heic")},
        {QStringLiteral("public.tiff"), QStringLiteral("tiff")},
    };
    for (const auto& type : kept) {
        if (type.first == typeIdentifier) {
            return type;
        }
    }
    throw RuleImageActionError(Case::unsupportedFormat);
}

QImage resizeImageBitmap(const QImage& image, RuleImageResizeMode mode, qint64 maximumWidth,
                         qint64 maximumHeight, qint64 scale) {
    const double width = image.width();
    const double height = image.height();
    double factor = 1;
    if (mode == RuleImageResizeMode::percentage) {
        factor = static_cast<double>(scale) / 100.0;
    } else {
        factor = std::min(
            {1.0, static_cast<double>(maximumHeight) / height, static_cast<double>(maximumWidth) / width});
    }
    // std::round takes halves away from zero.
    const double scaledWidth = std::round(width * factor);
    const double scaledHeight = std::round(height * factor);
    if (!(scaledWidth <= kImageMaximumSide) || !(scaledHeight <= kImageMaximumSide)) {
        throw RuleImageActionError(Case::imageTooLarge);
    }
    const qint64 newWidth = std::max<qint64>(1, static_cast<qint64>(scaledWidth));
    const qint64 newHeight = std::max<qint64>(1, static_cast<qint64>(scaledHeight));
    if (!imageSizeIsWithinLimits(newWidth, newHeight)) {
        throw RuleImageActionError(Case::imageTooLarge);
    }
    if (newWidth == image.width() && newHeight == image.height()) {
        return image;
    }
    QImage scaled = image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                        .scaled(static_cast<int>(newWidth), static_cast<int>(newHeight),
                                Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (scaled.isNull() || scaled.width() != newWidth || scaled.height() != newHeight) {
        throw RuleImageActionError(Case::renderFailed);
    }
    if (scaled.format() != QImage::Format_ARGB32_Premultiplied) {
        scaled = scaled.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    if (!scaled.colorSpace().isValid()) {
        scaled.setColorSpace(QColorSpace::SRgb);
    } else if (scaled.colorSpace() != QColorSpace::SRgb) {
        scaled.convertToColorSpace(QColorSpace::SRgb);
    }
    return scaled;
}

RuleNumberedName parseNumberedName(const QString& name) {
    const RuleNumberedName whole{name, std::nullopt};
    if (!name.endsWith(u')')) {
        return whole;
    }
    const qsizetype open = name.lastIndexOf(QStringLiteral(" ("));
    if (open <= 0) {
        return whole;
    }
    const QString digits = name.mid(open + 2, name.size() - open - 3);
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    if (!decimal.match(digits).hasMatch()) {
        return whole;
    }
    bool ok = false;
    const qint64 number = digits.toLongLong(&ok);
    if (!ok || number <= 0) {
        return whole;
    }
    return {name.left(open), number};
}

} // namespace mivo
