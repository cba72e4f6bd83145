#include "widgets/controls/text_field.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

TEST(TextFieldLayoutTest, LaysTheIconsOutAroundTheText) {
    const TextFieldLayout bare = TextFieldLayout::make(200, false, true, false, false);
    EXPECT_EQ(bare.text, QRectF(10, 0, 179, 31));
    EXPECT_FALSE(bare.clearButton);

    const TextFieldLayout full = TextFieldLayout::make(200, true, true, true, true);
    EXPECT_EQ(full.leadingIcon, QRectF(10, 9, 13, 13));
    EXPECT_EQ(full.accessoryIcon, QRectF(176, 9, 13, 13));
    EXPECT_EQ(full.clearButton, QRectF(156, 9, 13, 13));
    EXPECT_EQ(full.text, QRectF(30, 0, 119, 31));

    EXPECT_FALSE(TextFieldLayout::make(200, false, false, true, false).clearButton);
    EXPECT_TRUE(TextFieldLayout::hits(200, {5, 15}));
    EXPECT_FALSE(TextFieldLayout::hits(200, {0.5, 0.5}));
}

TEST(TextFieldColorsTest, FocusWinsOverHover) {
    const AppPalette& palette = AppPalette::light();
    auto opacity = [](QColor color, qreal alpha) {
        color.setAlphaF(float(alpha));
        return color;
    };
    EXPECT_EQ(
        TextFieldColors::of(palette, true, true),
        (TextFieldColors{opacity(palette.activeForeground, 0.42), opacity(palette.activeForeground, 0.82)}));
    EXPECT_EQ(
        TextFieldColors::of(palette, false, true),
        (TextFieldColors{opacity(palette.activeForeground, 0.30), opacity(palette.secondaryText, 0.70)}));
    EXPECT_EQ(TextFieldColors::of(palette, false, false),
              (TextFieldColors{opacity(palette.secondaryText, 0.18), opacity(palette.secondaryText, 0.64)}));
}

} // namespace
} // namespace mivo
