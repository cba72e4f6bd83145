#include "ui/component_views/rule_block_presentation.h"
#include "widgets/theme/app_palette.h"
#include "widgets/theme/system_font.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace mivo::test {
namespace {

TEST(RuleBlockPreviewText, WrapsLongTextAndReportsItsLines) {
    RuleBlockPreviewText preview("Open **Terminal** and then wait for the window to show up on the screen",
                                 QStringLiteral("clock"), 1);
    preview.layout(120);
    EXPECT_EQ(preview.plainText(), "Open Terminal and then wait for the window to show up on the screen");
    ASSERT_GT(preview.lineRects().size(), 1);
    EXPECT_EQ(preview.size().width(), 120);
    for (const QRectF& line : preview.lineRects()) {
        EXPECT_GE(line.left(), 17); // after the 13-point symbol and 4 of spacing
        EXPECT_LE(line.right(), 120.5);
    }
    EXPECT_DOUBLE_EQ(preview.firstLineCenter(), std::ceil(QFontMetricsF(systemFont(13)).lineSpacing()) * 0.5);

    QImage image(120, int(std::ceil(preview.size().height())), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    preview.paint(painter, {0, 0}, AppPalette::light());
}

TEST(RuleBlockPreviewText, ZoomOfZeroOrBelowStillLaysOutTiny) {
    for (qreal zoom : {0.0, -3.0}) {
        RuleBlockPreviewText preview("Beep", std::nullopt, zoom);
        preview.layout(100);
        EXPECT_DOUBLE_EQ(preview.zoomScale(), 0.001);
        EXPECT_GT(preview.size().height(), 0);
        EXPECT_LT(preview.size().height(), 1);
    }
}

} // namespace
} // namespace mivo::test
