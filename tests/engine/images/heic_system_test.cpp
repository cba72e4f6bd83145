// HEIC against libheif's own command-line tools, an independent writer (heif-enc) and reader
// (heif-convert) of the format.
#include "engine/images/rule_image_output.h"
#include "engine/images/rule_image_source_resolution.h"
#include "heic_test_support.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace mivo {
namespace {

class HeicToolsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;

    void SetUp() override {
        for (const char* tool : {"heif-enc", "heif-convert"}) {
            ASSERT_FALSE(QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                << tool << " is missing: scripts/setup.sh installs libheif-examples";
        }
    }

    QString path(const QString& name) const { return dir.filePath(name); }

    static void run(const QString& program, const QStringList& arguments) {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, arguments);
        ASSERT_TRUE(process.waitForFinished(60'000)) << program.toStdString();
        ASSERT_EQ(process.exitStatus(), QProcess::NormalExit);
        ASSERT_EQ(process.exitCode(), 0) << process.readAll().toStdString();
    }

    /// `file` as heif-convert decodes it.
    QImage referenceDecode(const QString& file) {
        const QString png = file + QStringLiteral(".png");
        run(QStringLiteral("heif-convert"), {file, png});
        return QImage(png);
    }
};

TEST_F(HeicToolsTest, FilesOfTheOutsideEncoderAreReadWithTheirOrientation) {
    const QImage original = test::quadrantImage(64, 48);
    ASSERT_TRUE(original.save(path(QStringLiteral("original.png"))));
    run(QStringLiteral("heif-enc"),
        {QStringLiteral("-q"), QStringLiteral("90"), path(QStringLiteral("original.png")),
         QStringLiteral("-o"), path(QStringLiteral("upright.heic"))});
    const RuleResolvedImage upright = readImageFile(path(QStringLiteral("upright.heic")));
    EXPECT_EQ(upright.typeIdentifier, QStringLiteral("public.heic"));
    EXPECT_EQ(upright.image.size(), original.size());
    EXPECT_TRUE(test::nearQuadrants(upright.image, original));

    // A quarter turn anticlockwise: the encoder's pixel-information property of the primary image
    // is overwritten in place by a rotation property of the same length.
    QFile file(path(QStringLiteral("upright.heic")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    const qsizetype pixi = bytes.indexOf(QByteArray("\0\0\0\x10pixi", 8));
    ASSERT_GE(pixi, 0);
    bytes.replace(pixi, 16, QByteArray("\0\0\0\x10irot\x01", 9) + QByteArray(7, '\0'));
    QFile turnedFile(path(QStringLiteral("turned.heic")));
    ASSERT_TRUE(turnedFile.open(QIODevice::WriteOnly));
    turnedFile.write(bytes);
    turnedFile.close();

    const QImage turned = readImageFile(turnedFile.fileName()).image;
    const QImage reference = referenceDecode(turnedFile.fileName());
    ASSERT_EQ(reference.size(), QSize(48, 64));
    EXPECT_EQ(turned.size(), reference.size());
    EXPECT_TRUE(test::nearQuadrants(turned, reference));
    // What was the top right corner is now the top left.
    EXPECT_TRUE(test::nearColour(test::quadrantColours(turned).at(0), QColor(0, 255, 0)));
}

TEST_F(HeicToolsTest, WrittenFilesAreReadByTheOutsideDecoder) {
    for (const QImage& image : {test::quadrantImage(64, 48), test::quadrantImage(33, 17)}) {
        SCOPED_TRACE(testing::Message() << image.width() << "x" << image.height());
        const QString written = writeImageToScreenshotCache(
            image, QStringLiteral("public.heic"), QStringLiteral("heic"), QStringLiteral("Converted-Image"),
            {{QStringLiteral("quality"), 85}}, path(QStringLiteral("cache")),
            QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC));
        const QImage decoded = referenceDecode(written);
        EXPECT_EQ(decoded.size(), image.size());
        EXPECT_TRUE(test::nearQuadrants(decoded, image));
    }
}

} // namespace
} // namespace mivo
