#include "widgets/controls/automation_buttons.h"
#include "widgets/controls/automation_icon_button.h"
#include "widgets/controls/automation_incomplete_indicator.h"
#include "widgets/controls/automation_link_button.h"
#include "widgets/controls/control_support.h"
#include "widgets/controls/feedback_icon_button.h"
#include "widgets/controls/floating_overlay_secondary_button.h"
#include "widgets/theme/app_palette.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

const QColor label = withOpacity(Qt::black, 0.85);
const QColor red(255, 0, 0);
const QColor green(0, 255, 0);
const QColor blue(0, 0, 255);
const QColor grey(128, 128, 128);

TEST(AutomationIconButtonStyleTest, SymbolColourTakesTheFirstThatApplies) {
    struct Case {
        const char* name;
        std::optional<QColor> override_;
        std::optional<QColor> disabled;
        bool active;
        bool hovering;
        bool pressed;
        QColor expected;
    };
    const Case cases[] = {
        {"override wins over all", red, green, true, true, true, red},
        {"disabled over active and hover", std::nullopt, green, true, true, false, green},
        {"active over hover", std::nullopt, std::nullopt, true, true, true, blue},
        {"hovered", std::nullopt, std::nullopt, false, true, false, withOpacity(label, 0.74)},
        {"pressed", std::nullopt, std::nullopt, false, false, true, withOpacity(label, 0.74)},
        {"rest", std::nullopt, std::nullopt, false, false, false, grey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AutomationIconButtonStyle style{c.active, c.hovering, c.override_, c.disabled,
                                        grey,     blue,       Qt::yellow};
        EXPECT_EQ(style.symbolColor(c.pressed, label), c.expected);
    }
}

TEST(AutomationIconButtonStyleTest, HighlightCircleByStateAndActivity) {
    const QColor accent(90, 79, 207);
    struct Case {
        bool active;
        bool hovering;
        bool pressed;
        QColor expected;
    };
    const Case cases[] = {
        {true, false, false, accent},
        {true, true, false, withOpacity(accent, 0.88)},
        {true, true, true, withOpacity(accent, 0.78)},
        {false, false, true, withOpacity(label, 0.1)},
        {false, true, false, withOpacity(label, 0.07)},
        {false, false, false, QColor(Qt::transparent)},
    };
    for (const Case& c : cases) {
        AutomationIconButtonStyle style{c.active, c.hovering, {}, {}, grey, Qt::white, accent};
        EXPECT_EQ(style.circleColor(c.pressed, label), c.expected) << c.active << c.hovering << c.pressed;
    }
}

TEST(AutomationIconButtonStateTest, DisabledButtonNeverHoversNorRunsItsAction) {
    int runs = 0;
    AutomationIconButtonConfiguration configuration;
    configuration.systemName = "xmark";
    configuration.action = [&] {
        ++runs;
    };
    configuration.isEnabled = false;
    configuration.disabledForeground = green;
    AutomationIconButtonState state(configuration);
    state.setPointerInside(true);
    EXPECT_FALSE(state.isHovering());
    EXPECT_FALSE(state.press({12, 12}));
    EXPECT_FALSE(state.release({12, 12}));
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(state.style(AppPalette::light()).symbolColor(false, label), green);

    configuration.isEnabled = true;
    configuration.disabledForeground.reset();
    state.setConfiguration(configuration);
    state.setPointerInside(true);
    EXPECT_TRUE(state.isHovering());
    // The hit shape is the circle: a corner of the square misses.
    EXPECT_FALSE(state.press({1, 1}));
    EXPECT_TRUE(state.press({12, 20}));
    EXPECT_TRUE(state.release({12, 20}));
    EXPECT_EQ(runs, 1);
}

TEST(AutomationIconButtonStateTest, ActiveFallbacksAndTooltip) {
    AutomationIconButtonConfiguration configuration;
    configuration.isActive = true;
    configuration.help = "Delete";
    AutomationIconButtonState state(configuration);
    const AppPalette& palette = AppPalette::dark();
    const AutomationIconButtonStyle style = state.style(palette);
    EXPECT_EQ(style.activeForeground, withOpacity(Qt::white, 0.95));
    EXPECT_EQ(style.activeBackground, palette.activeForeground);
    EXPECT_EQ(style.defaultForeground, palette.secondaryText);
    EXPECT_EQ(style.circleColor(false, palette.label()), palette.activeForeground);
    EXPECT_EQ(state.toolTip(), QString("Delete"));

    configuration.usesSystemHelp = false;
    EXPECT_EQ(AutomationIconButtonState(configuration).toolTip(), std::nullopt);

    const AutomationIconButtonConfiguration trash = automationDeleteIconButton(false, "Remove", {});
    EXPECT_EQ(trash.systemName, "trash");
    EXPECT_EQ(trash.iconSize, 13);
    EXPECT_EQ(trash.buttonSize, 24);
    EXPECT_TRUE(trash.usesSystemHelp);
}

TEST(AutomationLinkButtonStyleTest, PaletteColoursUnlessGiven) {
    const AppPalette& palette = AppPalette::light();
    EXPECT_EQ(AutomationLinkButtonStyle{}.color(false, palette), palette.buttons.linkForeground);
    EXPECT_EQ(AutomationLinkButtonStyle{}.color(true, palette), palette.buttons.linkHoverForeground);
    EXPECT_EQ((AutomationLinkButtonStyle{red, green}.color(true, palette)), red);
    EXPECT_EQ((AutomationLinkButtonStyle{red, green}.color(false, palette)), green);
    EXPECT_EQ(AutomationLinkButtonStyle::opacity(true), 0.76);
    EXPECT_EQ(AutomationLinkButtonStyle::scale(true), 0.985);
    EXPECT_EQ(AutomationLinkButtonLayout::contentWidth(false, 12, 50), 50);
    EXPECT_EQ(AutomationLinkButtonLayout::contentWidth(true, 12, 50), 66);
}

TEST(AutomationIncompleteIndicatorTest, StrokeAndArcLimits) {
    AutomationIncompleteIndicatorConfiguration indicator;
    indicator.size = 8;
    EXPECT_DOUBLE_EQ(indicator.strokeWidth(), 1.25);
    indicator.size = 20;
    EXPECT_DOUBLE_EQ(indicator.strokeWidth(), 2.4);
    indicator.lineWidth = 3;
    EXPECT_DOUBLE_EQ(indicator.strokeWidth(), 3);

    indicator.progress = 0.1;
    EXPECT_DOUBLE_EQ(indicator.arcEnd() - indicator.arcStart(), 0.18);
    indicator.progress = 0.95;
    EXPECT_DOUBLE_EQ(indicator.arcEnd() - indicator.arcStart(), 0.84);
    indicator.startTrim = 0.3;
    indicator.progress = 0.84;
    EXPECT_DOUBLE_EQ(indicator.arcEnd(), 0.98);
}

TEST(AutomationButtonGeometryTest, FrameFromLabelPaddingsAndFixedSizes) {
    AutomationButtonGeometry geometry;
    geometry.horizontalPadding = 10;
    geometry.verticalPadding = 4;
    const QSizeF label(60, 16);
    EXPECT_EQ(geometry.frameSize(label, 300), QSizeF(80, 24));
    geometry.height = 30;
    EXPECT_EQ(geometry.frameSize(label, 300).height(), 32);
    geometry.fillsWidth = true;
    EXPECT_EQ(geometry.frameSize(label, 300).width(), 300);
    // Never narrower than the content, and a given width still fixes the final width.
    EXPECT_EQ(geometry.frameSize(label, 50).width(), 80);
    geometry.width = 120;
    EXPECT_EQ(geometry.frameSize(label, 300).width(), 120);
    EXPECT_EQ(AutomationButtonGeometry::labelRect(label, {300, 32}), QRectF(120, 8, 60, 16));
}

TEST(AutomationButtonChromeTest, PrimaryLooks) {
    const AppButtonPalette& buttons = AppPalette::light().buttons;
    const auto rest = AutomationButtonChrome::primary(buttons, false, false);
    EXPECT_EQ(rest.fill, buttons.primaryBackground);
    EXPECT_EQ(rest.foreground, QColor(Qt::white));
    EXPECT_EQ(rest.borderWidth, 0);
    EXPECT_EQ(rest.shadow, (AppShadowStyle{withOpacity(Qt::black, 0.08), 8, 2}));
    const auto hovered = AutomationButtonChrome::primary(buttons, false, true);
    EXPECT_EQ(hovered.fill, buttons.primaryHoverBackground);
    EXPECT_EQ(hovered.border, withOpacity(Qt::white, 0.2));
    EXPECT_EQ(hovered.borderWidth, 1);
    // Pressed while hovered: the pressed fill, with the hover ring and larger shadow kept.
    const auto pressed = AutomationButtonChrome::primary(buttons, true, true);
    EXPECT_EQ(pressed.fill, buttons.primaryPressedBackground);
    EXPECT_EQ(pressed.borderWidth, 1);
    EXPECT_EQ(pressed.shadow, (AppShadowStyle{withOpacity(Qt::black, 0.1), 10, 3}));
    EXPECT_EQ(pressed.opacity, 0.96);
    EXPECT_EQ(pressed.scale, 0.992);
}

TEST(AutomationButtonChromeTest, SecondaryLooks) {
    const AppButtonPalette& buttons = AppPalette::dark().buttons;
    const auto rest = AutomationButtonChrome::secondary(buttons, false, false);
    EXPECT_EQ(rest.fill, buttons.secondaryBackground);
    EXPECT_EQ(rest.overlay.alpha(), 0);
    EXPECT_EQ(rest.border, buttons.secondaryBorder);
    EXPECT_FALSE(rest.shadow);
    const auto hovered = AutomationButtonChrome::secondary(buttons, false, true);
    EXPECT_EQ(hovered.overlay, buttons.secondaryHoverOverlay);
    EXPECT_EQ(hovered.border, buttons.secondaryHoverBorder);
    // Pressing a hovered button hides the tint but keeps the hover border.
    const auto pressed = AutomationButtonChrome::secondary(buttons, true, true);
    EXPECT_EQ(pressed.overlay.alpha(), 0);
    EXPECT_EQ(pressed.border, buttons.secondaryHoverBorder);
    EXPECT_EQ(pressed.fill, buttons.secondaryPressedBackground);
    EXPECT_EQ(pressed.foreground, buttons.secondaryPressedForeground);
}

TEST(AutomationButtonLabelLayoutTest, SymbolPlacementAndSizes) {
    AutomationPrimaryButtonConfiguration primary;
    primary.fontSize = 13;
    primary.contentSpacing = 5;
    EXPECT_EQ(AutomationButtonLabelLayout::primary(primary).size({50, 16}), QSizeF(50, 16));
    primary.systemName = "play.square";
    // Without an icon size the symbol takes the title's.
    EXPECT_EQ(AutomationButtonLabelLayout::primary(primary).size({50, 16}), QSizeF(68, 16));

    AutomationSecondaryButtonConfiguration secondary;
    secondary.systemName = "trash";
    secondary.fontSize = 12;
    secondary.iconSize = 15;
    secondary.iconWeight = QFont::Bold;
    for (const std::optional<QString>& title :
         {std::optional<QString>(), std::optional<QString>(QString())}) {
        secondary.title = title;
        const auto layout = AutomationButtonLabelLayout::secondary(secondary);
        EXPECT_FALSE(layout.hasTitle);
        EXPECT_EQ(layout.symbolSize, 15);
        EXPECT_EQ(layout.symbolWeight, QFont::Bold);
    }
    secondary.title = "Delete";
    secondary.iconPlacement = AutomationSecondaryButtonConfiguration::IconPlacement::leading;
    auto leading = AutomationButtonLabelLayout::secondary(secondary);
    EXPECT_EQ(leading.symbolSize, 12);
    EXPECT_EQ(leading.symbolWeight, QFont::Medium);
    EXPECT_FALSE(leading.symbolTrails);
    secondary.iconPlacement = AutomationSecondaryButtonConfiguration::IconPlacement::trailing;
    auto trailing = AutomationButtonLabelLayout::secondary(secondary);
    EXPECT_EQ(trailing.symbolSize, 15);
    EXPECT_TRUE(trailing.symbolTrails);
    EXPECT_EQ(trailing.spacing, 6);
}

TEST(OverlayButtonStylesTest, SecondaryFillAndFeedbackColours) {
    for (const AppPalette* palette : {&AppPalette::light(), &AppPalette::dark()}) {
        const QColor primary = palette->scheme == AppTheme::Dark ? Qt::white : Qt::black;
        EXPECT_EQ(FloatingOverlaySecondaryButtonStyle::fill(*palette, true),
                  withOpacity(palette->activeForeground, 0.14));
        EXPECT_EQ(FloatingOverlaySecondaryButtonStyle::fill(*palette, false), withOpacity(primary, 0.06));
        EXPECT_EQ(FloatingOverlaySecondaryButtonStyle::border(*palette), withOpacity(primary, 0.1));
        EXPECT_EQ(FeedbackIconButtonStyle::color(*palette, false), palette->secondaryText);
        EXPECT_EQ(FeedbackIconButtonStyle::color(*palette, true), withOpacity(palette->label(), 0.74));
    }
}

} // namespace
} // namespace mivo
