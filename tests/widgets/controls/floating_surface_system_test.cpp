#include "platform/compositing_manager.h"
#include "support/task_helpers.h"
#include "widgets/controls/glass_surface.h"

#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace mivo {
namespace {

// Under openbox on Xvfb no compositing manager runs: a translucent margin would show black.
TEST(FloatingSurfaceSystemTest, WithoutACompositorTheWindowIsShapedToAnOpaqueCard) {
    setCompositingManagerRunning(std::nullopt);
    ASSERT_FALSE(compositingManagerRunning());

    FloatingOverlayPanelSurface surface(14);
    surface.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    auto* content = new QWidget;
    content->setFixedSize(200, 100);
    surface.setContent(content);
    surface.setGeometry(300, 200, 280, 180);
    surface.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&surface, test::kWindowManagerBound));
    QTest::qWait(300);

    EXPECT_FALSE(surface.isComposited());
    const QRegion shape = surface.mask();
    EXPECT_EQ(shape.boundingRect(), QRect(40, 40, 200, 100));
    EXPECT_EQ(content->geometry(), QRect(40, 40, 200, 100));

    // What the screen shows, not what the widget would paint. Qt may not have heard of the
    // shaped window's position yet; the window manager keeps the one asked for.
    const QPoint origin(300, 200);
    const QImage shot = surface.screen()->grabWindow(0, origin.x(), origin.y(), 280, 180).toImage();
    ASSERT_EQ(shot.size(), QSize(280, 180));
    int inside = 0;
    int black = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            if (shape.contains(QPoint(x, y))) {
                ++inside;
                black += shot.pixelColor(x, y) == QColor(Qt::black) ? 1 : 0;
            }
        }
    }
    EXPECT_GT(inside, 19000);
    EXPECT_EQ(black, 0);
}

} // namespace
} // namespace mivo
