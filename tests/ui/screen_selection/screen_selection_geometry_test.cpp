#include "ui/screen_selection/screen_selection_geometry.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

TEST(ScreenSelectionGeometryTest, CardSitsCentredBelowTheTopOfTheScreen) {
    const ScreenSelectionCardLayout layout = screenSelectionCardLayout(QSize(1600, 1000));
    EXPECT_EQ(layout.card, QRect(580, 44, 440, 82));
    EXPECT_EQ(layout.title, QRect(24, 11, 368, 24));
    EXPECT_EQ(layout.subtitle, QRect(18, 47, 404, 18));
    EXPECT_EQ(layout.close, QRect(402, 14, 18, 18));
}

TEST(ScreenSelectionGeometryTest, DraggedRectangleHoldsBothEndsWithWholeEdges) {
    struct Case {
        QPointF start;
        QPointF current;
        QRect expected;
    };
    const Case cases[] = {
        {{10, 20}, {110, 70}, QRect(10, 20, 100, 50)},
        // Dragged up and left: the same rectangle.
        {{110, 70}, {10, 20}, QRect(10, 20, 100, 50)},
        // Fractions grow outwards to whole edges.
        {{10.4, 20.6}, {30.2, 40.1}, QRect(10, 20, 21, 21)},
        // Beyond the top of the screen: not clipped, y negative.
        {{50, 30}, {80, -15}, QRect(50, -15, 30, 45)},
        // A click: nothing wide.
        {{5, 5}, {5, 5}, QRect(5, 5, 0, 0)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(draggedSelectionRect(c.start, c.current), c.expected) << c.start.x() << "," << c.start.y();
    }
}

TEST(ScreenSelectionGeometryTest, CropScalesToThePicturesPixelsAndStaysInside) {
    struct Case {
        QSize picture;
        QRectF region;
        QSizeF screen;
        std::optional<QRect> expected;
    };
    const Case cases[] = {
        {{800, 500}, {10, 20, 100, 50}, {800, 500}, QRect(10, 20, 100, 50)},
        // A picture of twice the pixels.
        {{1600, 1000}, {10, 20, 100, 50}, {800, 500}, QRect(20, 40, 200, 100)},
        // Reaching above the screen: clipped to the picture.
        {{800, 500}, {50, -15, 30, 45}, {800, 500}, QRect(50, 0, 30, 30)},
        // Wholly outside, or no screen size: no image.
        {{800, 500}, {900, 10, 20, 20}, {800, 500}, std::nullopt},
        {{800, 500}, {10, 10, 20, 20}, {0, 500}, std::nullopt},
        {{0, 0}, {10, 10, 20, 20}, {800, 500}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(frozenPictureCrop(c.picture, c.region, c.screen), c.expected) << c.region.x();
    }
    QImage picture(800, 500, QImage::Format_RGB32);
    picture.fill(Qt::red);
    picture.setPixel(10, 20, qRgb(0, 0, 255));
    const auto cropped = cropFrozenPicture(picture, QRectF(10, 20, 100, 50), QSizeF(800, 500));
    ASSERT_TRUE(cropped);
    EXPECT_EQ(cropped->size(), QSize(100, 50));
    EXPECT_EQ(cropped->pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_FALSE(cropFrozenPicture(QImage(), QRectF(10, 20, 100, 50), QSizeF(800, 500)));
}

TEST(ScreenSelectionGeometryTest, ClickedPointIsClampedToTheScreenAndRounded) {
    struct Case {
        QPointF position;
        QPoint expected;
    };
    const QSizeF screen(800, 600);
    const Case cases[] = {
        {{0, 0}, {0, 0}},
        {{-3, -0.4}, {0, 0}},
        {{799, 599}, {799, 599}},
        // The edge pixel's far side still gives the last column and row, never the width.
        {{799.9, 599.9}, {799, 599}},
        {{800, 600}, {799, 599}},
        {{100.5, 200.5}, {101, 201}},
        {{100.49, 10}, {100, 10}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(selectedScreenPoint(c.position, screen), c.expected)
            << c.position.x() << "," << c.position.y();
    }
    EXPECT_EQ(selectedScreenPoint({5, 5}, QSizeF(0, 0)), QPoint(0, 0));
}

TEST(ScreenSelectionGeometryTest, PointLabelAvoidsTheRightAndBottomEdges) {
    const QSizeF screen(800, 600);
    const QSizeF text(84, 16); // box 100 × 26
    struct Case {
        QPointF pointer;
        QPointF origin;
    };
    const Case cases[] = {
        // Right of and below the pointer.
        {{100, 100}, {112, 112}},
        // Near the right edge: left of it (112 + 100 > 792).
        {{700, 100}, {588, 112}},
        // Near the bottom edge: above it (572 + 26 > 592); just clear of it: below.
        {{100, 560}, {112, 522}},
        {{100, 550}, {112, 562}},
        // The corner: both.
        {{790, 590}, {678, 552}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(screenPointLabelBox(c.pointer, text, screen), QRectF(c.origin, QSizeF(100, 26)))
            << c.pointer.x() << "," << c.pointer.y();
    }
    // The label shows what a click there returns.
    EXPECT_EQ(screenPointLabelText(selectedScreenPoint({799.7, 100.5}, screen)),
              QStringLiteral("X: 799  Y: 101"));
}

} // namespace
} // namespace mivo
