#include "widgets/theme/symbols.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <gtest/gtest.h>

namespace mivo {
namespace {

QImage painted(QStringView name, const QColor& tint) {
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintSymbol(painter, QRectF(0, 0, 32, 32), name, tint);
    return image;
}

TEST(SymbolsTest, EveryNamedIconIsAValidSvgInTheResources) {
    for (const char* name : {"xmark", "xmark.circle", "checkmark", "trash", "play.square", "bell.slash",
                             "exclamationmark.bubble", "magnifyingglass", "info.circle", "macwindow",
                             "questionmark.app", "bell.badge", "stop.fill", "waveform", "clock",
                             "arrow.down.circle", "checkmark.circle", "exclamationmark.triangle"}) {
        std::optional<QString> path = symbolIconPath(QString::fromLatin1(name));
        ASSERT_TRUE(path) << name;
        EXPECT_TRUE(QSvgRenderer(*path).isValid()) << name;
    }
}

TEST(SymbolsTest, PaintsInTheTintAndAnUnknownNameDrawsNothing) {
    const QImage tinted = painted(u"xmark", QColor(255, 0, 0));
    int drawn = 0;
    for (int y = 0; y < tinted.height(); ++y) {
        for (int x = 0; x < tinted.width(); ++x) {
            const QColor pixel = tinted.pixelColor(x, y);
            if (pixel.alpha() > 0) {
                ++drawn;
                EXPECT_EQ(pixel.green(), 0);
                EXPECT_EQ(pixel.blue(), 0);
            }
        }
    }
    EXPECT_GT(drawn, 20);

    QImage empty(32, 32, QImage::Format_ARGB32_Premultiplied);
    empty.fill(Qt::transparent);
    EXPECT_EQ(painted(u"no.such.symbol", Qt::red), empty);
    EXPECT_FALSE(symbolIconPath(u"no.such.symbol"));
}

} // namespace
} // namespace mivo
