#include "../actions/action_test_fixture.h"
#include "engine/images/heif_codec.h"
#include "engine/images/heif_helper_protocol.h"
#include "engine/images/rule_image_output.h"
#include "engine/images/rule_image_source_resolution.h"
#include "heic_test_support.h"
#include "support/task_helpers.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <libheif/heif.h>
#include <memory>
#include <optional>
#include <sys/resource.h>
#include <thread>

namespace mivo {
namespace {

using test::ActionRuleFixture;
using test::runTask;
using Case = RuleImageActionError::Case;

QByteArray ftyp(const QByteArray& major, const QList<QByteArray>& compatible) {
    QByteArray body = major + QByteArray(4, '\0');
    for (const QByteArray& brand : compatible) {
        body += brand;
    }
    const quint32 size = quint32(body.size() + 8);
    const char header[4] = {char(size >> 24), char(size >> 16), char(size >> 8), char(size)};
    return QByteArray(header, 4) + "ftyp" + body;
}

/// Every "ispe" box of `file` declaring `width` × `height`.
QByteArray withDeclaredSize(QByteArray file, quint32 width, quint32 height) {
    qsizetype at = 0;
    while ((at = file.indexOf("ispe", at)) >= 0) {
        for (int i = 0; i < 4; ++i) {
            file[at + 8 + i] = char(width >> (24 - 8 * i));
            file[at + 12 + i] = char(height >> (24 - 8 * i));
        }
        at += 4;
    }
    return file;
}

/// The grid description of `file` (its primary image, as libheif writes one) declaring a
/// canvas of `width` × `height`; its "ispe" stays as it was.
QByteArray withGridCanvas(QByteArray file, quint16 width, quint16 height) {
    const qsizetype idat = file.indexOf("idat");
    EXPECT_GE(idat, 0);
    // version, flags (16-bit sides), rows - 1, columns - 1, then the canvas's sides
    const qsizetype sides = idat + 4 + 4;
    file[sides] = char(width >> 8);
    file[sides + 1] = char(width);
    file[sides + 2] = char(height >> 8);
    file[sides + 3] = char(height);
    return file;
}

/// The primary grid of `file` made an identity ("iden") of item 99, which the file does not hold.
QByteArray withIdentityOfAMissingItem(QByteArray file) {
    const qsizetype grid = file.indexOf("grid");
    EXPECT_GE(grid, 0);
    file.replace(grid, 4, "iden");
    const qsizetype dimg = file.indexOf("dimg");
    EXPECT_GE(dimg, 0);
    // from (16 bits), count (16 bits), then the first item it names
    file[dimg + 8] = 0;
    file[dimg + 9] = 99;
    return file;
}

/// `image` (opaque) encoded as libheif encodes an interleaved RGB image itself, converting it
/// to the encoder's YCbCr on its own, with the module's encoder settings: what Mivo's encoder
/// is to write byte for byte.
QByteArray libheifOwnEncoding(const QImage& image, int quality) {
    const QImage pixels = image.convertToFormat(QImage::Format_RGB888);
    const std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(),
                                                                              &heif_context_free);
    heif_encoder* made = nullptr;
    EXPECT_EQ(heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &made).code,
              heif_error_Ok);
    const std::unique_ptr<heif_encoder, decltype(&heif_encoder_release)> encoder(made, &heif_encoder_release);
    heif_encoder_set_lossy_quality(encoder.get(), quality);
    for (const heif_helper::EncoderParameter& parameter : heif_helper::kEncoderParameters) {
        EXPECT_EQ(heif_encoder_set_parameter(encoder.get(), parameter.name, parameter.value).code,
                  heif_error_Ok);
    }
    heif_image* created = nullptr;
    heif_image_create(pixels.width(), pixels.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB,
                      &created);
    const std::unique_ptr<heif_image, decltype(&heif_image_release)> rgb(created, &heif_image_release);
    heif_image_add_plane(created, heif_channel_interleaved, pixels.width(), pixels.height(), 8);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(created, heif_channel_interleaved, &stride);
    for (int row = 0; row < pixels.height(); ++row) {
        std::memcpy(plane + qsizetype(row) * stride, pixels.constScanLine(row), size_t(pixels.width()) * 3);
    }
    EXPECT_EQ(heif_context_encode_image(context.get(), created, encoder.get(), nullptr, nullptr).code,
              heif_error_Ok);
    QByteArray bytes;
    heif_writer writer{1, [](heif_context*, const void* data, size_t size, void* out) {
                           static_cast<QByteArray*>(out)->append(static_cast<const char*>(data),
                                                                 qsizetype(size));
                           return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
                       }};
    EXPECT_EQ(heif_context_write(context.get(), &writer, &bytes).code, heif_error_Ok);
    return bytes;
}

/// `jpeg` (a JPEG file's bytes) with an Exif block right after its start that gives `orientation`.
QByteArray withExifOrientation(const QByteArray& jpeg, quint8 orientation) {
    // "Exif", a big-endian TIFF header, one IFD of one entry: Orientation (0x0112), SHORT, 1.
    const QByteArray exif("Exif\0\0MM\0\x2a\0\0\0\x08"
                          "\0\x01\x01\x12\0\x03\0\0\0\x01\0",
                          25);
    QByteArray segment("\xff\xe1", 2);
    const int length = int(exif.size()) + 1 + 2 + 4 + 2;
    segment += char(length >> 8);
    segment += char(length & 0xff);
    segment += exif + char(orientation) + QByteArray(2, '\0') + QByteArray(4, '\0');
    return jpeg.left(2) + segment + jpeg.mid(2);
}

/// The largest and the mean difference of any channel between two opaque images of one size.
struct PixelDistance {
    int largest = 0;
    double mean = 0;
};
PixelDistance distance(const QImage& a, const QImage& b) {
    const QImage left = a.convertToFormat(QImage::Format_RGB888);
    const QImage right = b.convertToFormat(QImage::Format_RGB888);
    PixelDistance result;
    qint64 sum = 0;
    for (int y = 0; y < left.height(); ++y) {
        const uchar* l = left.constScanLine(y);
        const uchar* r = right.constScanLine(y);
        for (int i = 0; i < left.width() * 3; ++i) {
            const int d = std::abs(int(l[i]) - int(r[i]));
            result.largest = std::max(result.largest, d);
            sum += d;
        }
    }
    result.mean = double(sum) / double(qint64(left.width()) * left.height() * 3);
    return result;
}

QByteArray fixtureFile(const QString& name) {
    QFile file(QStringLiteral(MIVO_TEST_FIXTURES "/images/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

/// The pids of this process's children running the HEIF helper.
QList<qint64> heifHelperChildren() {
    QList<qint64> found;
    const QString self = QString::number(QCoreApplication::applicationPid());
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly)) {
            continue;
        }
        // pid (comm) state ppid ...: the name is cut at 15 characters.
        const QString text = QString::fromUtf8(stat.readAll());
        const qsizetype close = text.lastIndexOf(u')');
        const QStringList after = text.mid(close + 2).split(u' ');
        if (text.contains(QStringLiteral("(mivo_heif_helpe)")) && after.size() > 1 && after[1] == self) {
            found.append(entry.toLongLong());
        }
    }
    return found;
}

long peakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

class HeicTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ActionRuleFixture fixture;
    QString cache = dir.filePath(QStringLiteral("cache"));
    QDateTime now = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);

    QString write(const QImage& image, const QVariantMap& properties = {}) {
        return writeImageToScreenshotCache(image, QStringLiteral("public.heic"), QStringLiteral("heic"),
                                           QStringLiteral("Converted-Image"), properties, cache, now);
    }
    QString store(const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
    static Case failureOf(const QString& path) {
        try {
            readImageFile(path);
        } catch (const RuleImageActionError& error) {
            return error.kind();
        }
        ADD_FAILURE() << "read " << path.toStdString();
        return Case::invalidConfiguration;
    }
};

TEST(HeicTypeTest, TheFileTypeBoxTellsHeicFromOtherHeifAndOtherFiles) {
    struct Row {
        QByteArray head;
        QString type;
    };
    const Row rows[] = {
        {ftyp("heic", {"mif1", "heic"}), QStringLiteral("public.heic")},
        {ftyp("mif1", {"miaf", "heic"}), QStringLiteral("public.heic")},
        {ftyp("heix", {}), QStringLiteral("public.heic")},
        {ftyp("mif1", {"miaf"}), QStringLiteral("public.heif")},
        {ftyp("avif", {"mif1", "miaf"}), QString()},
        {ftyp("isom", {"mp41"}), QString()},
        {QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), QString()},
        {ftyp("heic", {}).left(11), QString()},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(heifTypeIdentifier(row.head), row.type) << row.head.toHex().toStdString();
    }
}

TEST_F(HeicTest, ConvertedImagesAreWrittenAsHeicAndReadBack) {
    EXPECT_TRUE(writableImageFormats().contains("heic"));
    // Odd sides, and one with alpha: the encoder pads what HEVC cannot code and keeps the alpha.
    // libheif writes a 64 × 64 image as one coded item, the others as a one-tile grid.
    for (const QImage& image :
         {test::quadrantImage(64, 64), test::quadrantImage(64, 48), test::quadrantImage(33, 17),
          test::quadrantImage(2, 2), test::quadrantImage(40, 30, true)}) {
        SCOPED_TRACE(testing::Message() << image.width() << "x" << image.height());
        const QString path = write(image, {{QStringLiteral("quality"), 85}});
        EXPECT_TRUE(QFileInfo(path).fileName().endsWith(QStringLiteral(".heic")));
        const RuleResolvedImage read = readImageFile(path);
        EXPECT_EQ(read.typeIdentifier, QStringLiteral("public.heic"));
        EXPECT_EQ(read.image.size(), image.size());
        EXPECT_EQ(read.image.hasAlphaChannel(), image.hasAlphaChannel());
        if (image.width() > 8) {
            EXPECT_TRUE(test::nearQuadrants(read.image, image));
        }
    }
    // The lossy quality reaches the encoder: a detailed image takes more bytes at a higher one.
    QImage detailed(96, 96, QImage::Format_RGB32);
    for (int y = 0; y < 96; ++y) {
        for (int x = 0; x < 96; ++x) {
            detailed.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y) % 256, (x ^ y) * 3 % 256));
        }
    }
    const qint64 low = QFileInfo(write(detailed, {{QStringLiteral("quality"), 10}})).size();
    const qint64 high = QFileInfo(write(detailed, {{QStringLiteral("quality"), 95}})).size();
    EXPECT_LT(low * 2, high);
}

TEST_F(HeicTest, AnOpaqueImageIsWrittenAsLibheifWouldWriteItself) {
    // Mivo converts an opaque image to YCbCr 4:2:0 itself, in bands of rows on several threads;
    // the file must be the one libheif's own conversion gives: odd sides (the last chroma row
    // and column take fewer pixels), tall enough for several bands, colours in every channel.
    for (const QSize size : {QSize(33, 17), QSize(3, 1), QSize(40, 1001), QSize(257, 130)}) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        QImage image(size, QImage::Format_RGB32);
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                image.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y + 3 * y) % 256, (x ^ y) * 5 % 256));
            }
        }
        const QByteArray own = libheifOwnEncoding(image, 85);
        ASSERT_FALSE(own.isEmpty());
        EXPECT_TRUE(encodeHeic(image, 85) == own);
        // Other formats reach the same pixels.
        EXPECT_TRUE(encodeHeic(image.convertToFormat(QImage::Format_RGB888), 85) == own);
    }
}

TEST_F(HeicTest, AJpegPhotographConvertedToHeicKeepsItsPixelsAndOrientation) {
    // Smooth colours in every channel, no two corners alike: a turn or a mirror shows, and
    // chroma subsampling costs next to nothing.
    QImage drawn(96, 64, QImage::Format_RGB32);
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            drawn.setPixel(x, y, qRgb(40 + x * 2, 30 + y * 3, 200 - x - y));
        }
    }
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
        ASSERT_TRUE(drawn.save(&buffer, "JPEG", 92));
    }
    // As a camera held upright writes it: stored sideways, to be shown turned a quarter
    // clockwise. Image sources keep a file's pixels as stored; the HEIC keeps them so too.
    const QString path = store(QStringLiteral("photo.jpg"), withExifOrientation(jpeg, 6));
    QImageReader stored(path);
    EXPECT_EQ(stored.transformation(), QImageIOHandler::TransformationRotate90);
    stored.setAutoTransform(false);
    const QImage pixels = stored.read();
    ASSERT_EQ(pixels.size(), drawn.size());

    const RuleResolvedImage source = readImageFile(path);
    EXPECT_EQ(source.typeIdentifier, QStringLiteral("public.jpeg"));
    ASSERT_EQ(source.image.size(), pixels.size());
    EXPECT_EQ(distance(source.image, pixels).largest, 0);
    const RuleResolvedImage converted = readImageFile(write(source.image, {{QStringLiteral("quality"), 85}}));
    EXPECT_EQ(converted.typeIdentifier, QStringLiteral("public.heic"));
    ASSERT_EQ(converted.image.size(), pixels.size());
    const PixelDistance apart = distance(converted.image, pixels);
    EXPECT_LE(apart.largest, 8);
    EXPECT_LE(apart.mean, 1.5);
}

TEST_F(HeicTest, AFolderSourceOfTypeHeicDecodesItsChosenImage) {
    ASSERT_TRUE(test::quadrantImage(8, 8).save(dir.filePath(QStringLiteral("a.png"))));
    ASSERT_TRUE(QFile::copy(write(test::quadrantImage(64, 48)), dir.filePath(QStringLiteral("b.HEIC"))));
    RuleImageSourceConfiguration configuration;
    configuration.source = RuleImageSourceKind::folder;
    configuration.folderPath = dir.path();
    configuration.selection = RuleImageFolderSelection::first;
    configuration.type = RuleImageFolderType::heic;
    RuleActionContext context = fixture.context();
    context.configuration.values.insert_or_assign(QStringLiteral("sourceImage"),
                                                  configuration.componentValue());
    const RuleResolvedImage resolved = runTask(resolveImageSource(
        context, QStringLiteral("sourceImage"), RuleComponentKey(QStringLiteral("action.image.resize"))));
    EXPECT_EQ(resolved.typeIdentifier, QStringLiteral("public.heic"));
    EXPECT_EQ(resolved.image.size(), QSize(64, 48));
    // Crop and resize keep the type.
    EXPECT_EQ(imageOutputType(resolved.typeIdentifier).second, QStringLiteral("heic"));
}

TEST_F(HeicTest, DamagedFilesAreRefusedQuicklyWithinBoundedMemory) {
    const QByteArray good = encodeHeic(test::quadrantImage(64, 48), 80);
    ASSERT_FALSE(good.isEmpty());
    const QByteArray ftypBox = good.left(qsizetype(quint8(good[3])));
    QByteArray otherBrand = good;
    for (const QByteArray& brand : {QByteArray("heic"), QByteArray("mif1"), QByteArray("miaf")}) {
        otherBrand.replace(brand, "isom");
    }
    struct Damage {
        const char* name;
        QByteArray bytes;
        Case refusal;
    };
    const Damage damages[] = {
        {"empty", QByteArray(), Case::unreadableSource},
        {"only-the-file-type", ftypBox, Case::unreadableSource},
        {"truncated-in-the-boxes", good.left(ftypBox.size() + 40), Case::unreadableSource},
        {"truncated-in-the-pixels", good.left(good.size() - good.size() / 3), Case::unreadableSource},
        {"wrong-brand", otherBrand, Case::unreadableSource},
        {"heic-brand-then-noise", ftypBox + QByteArray(4096, '\xAB'), Case::unreadableSource},
        {"zero-size-image", withDeclaredSize(good, 0, 0), Case::unreadableSource},
        {"zero-size-grid", withGridCanvas(good, 0, 48), Case::unreadableSource},
        // libheif 1.15 asserts that an identity names an image: an abort, were it let through.
        {"identity-of-a-missing-item", withIdentityOfAMissingItem(good), Case::unreadableSource},
        // A grid whose tile is an identity of an item listed first as metadata, then as an image:
        // libheif 1.15 keeps the first listing and aborts on the identity, which ends only the
        // helper.
        {"grid-of-an-identity-of-metadata",
         fixtureFile(QStringLiteral("grid-of-an-identity-of-metadata.heic")), Case::unreadableSource},
        {"huge-declared-size", withDeclaredSize(good, 30000, 30000), Case::imageTooLarge},
        // libheif allocates a grid's canvas from the grid's description alone.
        {"huge-grid-canvas", withGridCanvas(good, 28005, 29793), Case::imageTooLarge},
        {"huger-than-a-side", withDeclaredSize(good, 0x7fffffff, 0x7fffffff), Case::imageTooLarge},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        const QString path = store(QString::fromLatin1(damage.name) + QStringLiteral(".heic"), damage.bytes);
        const long peakBefore = peakResidentKiB();
        QElapsedTimer elapsed;
        elapsed.start();
        EXPECT_EQ(failureOf(path), damage.refusal);
        // A decode of the declared size would take seconds and gigabytes.
        EXPECT_LT(elapsed.elapsed(), 5000);
        EXPECT_LT(peakResidentKiB() - peakBefore, 256 * 1024);
    }
}

TEST_F(HeicTest, AStoppedEncodingEndsItsHelperAtOnce) {
    // Noise, which the encoder takes its time over.
    QImage noise(3000, 2000, QImage::Format_RGB32);
    quint32 state = 1;
    for (int y = 0; y < noise.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(noise.scanLine(y));
        for (int x = 0; x < noise.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            line[x] = 0xff000000u | (state >> 8);
        }
    }
    HeifWorkStop stop;
    std::optional<Case> failure;
    std::thread encoding([&] {
        try {
            encodeHeic(noise, 95, &stop);
        } catch (const RuleImageActionError& error) {
            failure = error.kind();
        }
    });
    QElapsedTimer waited;
    waited.start();
    while (heifHelperChildren().isEmpty() && waited.elapsed() < 60'000) {
        std::this_thread::yield();
    }
    EXPECT_FALSE(heifHelperChildren().isEmpty());
    QElapsedTimer stopping;
    stopping.start();
    stop.stop();
    encoding.join();
    EXPECT_LT(stopping.elapsed(), 2000);
    EXPECT_EQ(failure, Case::fileWriteFailed);
    EXPECT_TRUE(heifHelperChildren().isEmpty());
}

} // namespace
} // namespace mivo
