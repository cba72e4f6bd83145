#include "platform/compositing_manager.h"
#include "widgets/controls/glass_surface.h"
#include "widgets/theme/system_font.h"

#include <QFontInfo>
#include <QImage>
#include <gtest/gtest.h>

namespace mivo {
namespace {

TEST(GlassSurfaceTest, PanelSurfaceAddsAFortyPointMarginAroundItsCard) {
    setCompositingManagerRunning(true);
    FloatingOverlayPanelSurface surface(12);
    auto* content = new QWidget;
    content->setFixedSize(120, 30);
    surface.setContent(content);
    EXPECT_EQ(surface.sizeHint(), QSize(200, 110));
    surface.resize(surface.sizeHint());
    EXPECT_EQ(surface.cardRect(), QRectF(40, 40, 120, 30));
    EXPECT_EQ(content->geometry(), QRect(40, 40, 120, 30));
    EXPECT_TRUE(surface.isComposited());
    EXPECT_TRUE(surface.mask().isEmpty());
    setCompositingManagerRunning(std::nullopt);
}

TEST(GlassSurfaceTest, FloatingGlassSurfaceIsItsContentsSize) {
    FloatingGlassSurface surface(0);
    auto* content = new QWidget;
    content->setFixedSize(280, 44);
    surface.setContent(content);
    EXPECT_EQ(surface.sizeHint(), QSize(280, 44));
}

TEST(GlassSurfaceTest, ShapesKeepTheirCornersWithinHalfTheHeight) {
    // A zero radius is square; a large one makes a capsule; an inset moves every edge.
    const GlassShape square{QRectF(0, 0, 100, 40), 0};
    EXPECT_TRUE(square.path().contains(QPointF(0.1, 0.1)));
    const GlassShape capsule{QRectF(0, 0, 100, 40), 500};
    EXPECT_FALSE(capsule.path().contains(QPointF(2, 2)));
    EXPECT_TRUE(capsule.path().contains(QPointF(20, 20)));
    EXPECT_EQ(square.path(1).boundingRect(), QRectF(1, 1, 98, 38));
    const GlassShape tiny{QRectF(0, 0, 1, 1), 0};
    EXPECT_TRUE(tiny.path(1).isEmpty());
}

TEST(SystemFontTest, SizeIsInPixels) {
    EXPECT_EQ(QFontInfo(systemFont(13)).pixelSize(), 13);
    EXPECT_EQ(systemFont(12, QFont::DemiBold).weight(), QFont::DemiBold);
}

} // namespace
} // namespace mivo
