#include "widgets/controls/instant_tooltip.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

// A bubble 100 × 40: the window is 180 × 120.
const InstantTooltipLayout layout = InstantTooltipLayout::forTextSize({80, 23});
const QRectF workArea(0, 0, 1000, 800);

TEST(InstantTooltipPlacementTest, PlacesTheBubbleSixPointsFromTheAnchorOrPointer) {
    using R = InstantTooltipResolvedPlacement;
    ASSERT_EQ(layout.windowSize, QSizeF(180, 120));
    struct Case {
        const char* name;
        InstantTooltipPlacement placement;
        QRectF anchor;
        QPointF pointer;
        InstantTooltipPlacementResult result;
    };
    const Case cases[] = {
        // Bubble bottom at 400 − 6: window top = 394 − 40 − 40.
        {"above", InstantTooltipPlacement::Top, {450, 400, 100, 20}, {}, {R::AboveAnchor, {410, 314}}},
        {"below near the top",
         InstantTooltipPlacement::Top,
         {450, 100, 100, 20},
         {},
         {R::BelowAnchor, {410, 86}}},
        {"under the pointer",
         InstantTooltipPlacement::CursorBottom,
         {},
         {500, 300},
         {R::BelowAnchor, {410, 266}}},
        {"over the pointer near the bottom",
         InstantTooltipPlacement::CursorBottom,
         {},
         {500, 740},
         {R::AboveAnchor, {410, 654}}},
        {"clamped 8 from the bottom",
         InstantTooltipPlacement::CursorBottom,
         {},
         {500, 790},
         {R::AboveAnchor, {410, 672}}},
        {"kept 8 from the left",
         InstantTooltipPlacement::Top,
         {0, 400, 20, 20},
         {},
         {R::AboveAnchor, {8, 314}}},
        {"kept 8 from the right",
         InstantTooltipPlacement::Top,
         {980, 400, 20, 20},
         {},
         {R::AboveAnchor, {812, 314}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(resolveInstantTooltipPlacement(c.placement, c.anchor, c.pointer, layout, workArea),
                  c.result)
            << c.name;
    }
}

TEST(InstantTooltipPlacementTest, AWindowTallerThanTheWorkAreaKeepsItsTopInside) {
    const InstantTooltipLayout tall = InstantTooltipLayout::forTextSize({300, 900});
    const auto result =
        resolveInstantTooltipPlacement(InstantTooltipPlacement::Top, {450, 400, 100, 20}, {}, tall, workArea);
    EXPECT_EQ(result.origin.y(), 8);
}

TEST(InstantTooltipLayoutTest, BubbleIsTextPlusPaddingAndNeverWiderThan360) {
    const InstantTooltipLayout small = InstantTooltipLayout::forTextSize({49.2, 14.1});
    EXPECT_EQ(small.textSize, QSizeF(50, 15));
    EXPECT_EQ(small.bubbleSize, QSizeF(70, 32));
    EXPECT_EQ(small.windowSize, QSizeF(150, 112));
    EXPECT_EQ(InstantTooltipLayout::forTextSize({340, 30}).bubbleSize.width(), 360);
}

} // namespace
} // namespace mivo
