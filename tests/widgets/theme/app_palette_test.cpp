#include "widgets/theme/app_palette.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

QColor withOpacity(QColor color, qreal opacity) {
    color.setAlphaF(float(opacity));
    return color;
}

void expectNear(const QColor& actual, qreal red, qreal green, qreal blue, qreal alpha, const char* role) {
    SCOPED_TRACE(role);
    // QColor keeps 16 bits a component: a step of 1/65535.
    EXPECT_NEAR(actual.redF(), red, 1e-4);
    EXPECT_NEAR(actual.greenF(), green, 1e-4);
    EXPECT_NEAR(actual.blueF(), blue, 1e-4);
    EXPECT_NEAR(actual.alphaF(), alpha, 1e-4);
}

TEST(AppPaletteTest, SchemesDifferInTheRolesTheTablesGive) {
    struct Case {
        const AppPalette& palette;
        QColor primaryText;
        qreal selectionBorderWidth;
        QColor cardBackground;
    };
    const Case cases[] = {
        {AppPalette::light(), QColor(0x1D, 0x1D, 0x1F), 1.0, QColor(Qt::white)},
        {AppPalette::dark(), QColor(0xD0, 0xD8, 0xF2), 1.5, QColor(0x32, 0x33, 0x45)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.palette.primaryText, c.primaryText);
        EXPECT_EQ(c.palette.selectionBorderWidth, c.selectionBorderWidth);
        EXPECT_EQ(c.palette.cardBackground, c.cardBackground);
    }
    EXPECT_EQ(AppPalette::light().scheme, AppTheme::Light);
    EXPECT_EQ(AppPalette::dark().scheme, AppTheme::Dark);
}

TEST(AppPaletteTest, LightCardsHaveNoFillsOrDefaultBorderAndDifferOnlyInTheSelectedBorder) {
    const AppPalette& light = AppPalette::light();
    const QColor accent(0x5A, 0x4F, 0xCF);
    for (const AppInteractiveSurfacePalette* card : {&light.pickerCard, &light.variableCard}) {
        EXPECT_FALSE(card->hoverBackground);
        EXPECT_FALSE(card->selectedBackground);
        EXPECT_FALSE(card->defaultBorder);
        for (const AppShadowStyle& shadow : {card->defaultShadow, card->hoverShadow, card->selectedShadow}) {
            EXPECT_EQ(shadow.color.alpha(), 0);
            EXPECT_EQ(shadow.radius, 0);
        }
    }
    EXPECT_EQ(light.pickerCard.selectedBorder, withOpacity(accent, 0.5));
    EXPECT_EQ(light.variableCard.selectedBorder, withOpacity(accent, 0.42));
    AppInteractiveSurfacePalette variable = light.variableCard;
    variable.selectedBorder = light.pickerCard.selectedBorder;
    EXPECT_EQ(variable, light.pickerCard);

    const AppPalette& dark = AppPalette::dark();
    EXPECT_EQ(dark.pickerCard, dark.variableCard);
    EXPECT_TRUE(dark.pickerCard.hoverBackground);
    EXPECT_TRUE(dark.pickerCard.defaultBorder);
    EXPECT_EQ(dark.pickerCard.hoverShadow, (AppShadowStyle{withOpacity(Qt::black, 0.24), 8, 3}));
}

TEST(AppPaletteTest, FlowNodesHaveNoHoverBackgroundOrBorder) {
    for (const AppPalette* palette : {&AppPalette::light(), &AppPalette::dark()}) {
        EXPECT_FALSE(palette->flowNode.hoverBackground);
        EXPECT_FALSE(palette->flowNode.hoverBorder);
        EXPECT_EQ(palette->flowNode.defaultShadow.color.alpha(), 0);
    }
}

TEST(AppPaletteTest, BlendsAndStackedOpacitiesAreComputedHere) {
    const AppPalette& light = AppPalette::light();
    expectNear(light.buttons.primaryHoverBackground, 103.2 / 255, 93.08 / 255, 210.84 / 255, 1,
               "primaryHover");
    // blend(#5A4FCF, 12 % black)
    expectNear(light.buttons.primaryPressedBackground, 90 * 0.88 / 255, 79 * 0.88 / 255, 207 * 0.88 / 255, 1,
               "primaryPressed");
    // blend(#5A4FCF, 27 % white)
    expectNear(light.buttons.linkHoverForeground, (90 * 0.73 + 255 * 0.27) / 255,
               (79 * 0.73 + 255 * 0.27) / 255, (207 * 0.73 + 255 * 0.27) / 255, 1, "linkHover");
    EXPECT_EQ(light.chrome.settingsFooterLinkHover, light.buttons.linkHoverForeground);
    // label × 0.07 × 0.5: black at 0.85 × 0.035; the cards' overlay 0.85 × 0.07 × 0.15.
    expectNear(light.buttons.secondaryHoverOverlay, 0, 0, 0, 0.85 * 0.035, "secondaryHoverOverlay");
    EXPECT_EQ(light.inlineControl.hoverOverlay, light.buttons.secondaryHoverOverlay);
    expectNear(light.pickerCard.hoverOverlay, 0, 0, 0, 0.85 * 0.07 * 0.15, "cardHoverOverlay");
    expectNear(AppPalette::dark().label(), 1, 1, 1, 0.85, "dark label");
    EXPECT_EQ(light.chrome.drawerLeadingEdgeColors.size(), 3);
}

TEST(AppPaletteTest, MakeFollowsTheSystemOnlyForSystem) {
    struct Case {
        AppTheme theme;
        AppTheme system;
        AppTheme scheme;
    };
    const Case cases[] = {
        {AppTheme::Dark, AppTheme::Light, AppTheme::Dark},
        {AppTheme::Light, AppTheme::Dark, AppTheme::Light},
        {AppTheme::System, AppTheme::Dark, AppTheme::Dark},
        {AppTheme::System, AppTheme::Light, AppTheme::Light},
        {AppTheme::System, AppTheme::System, AppTheme::Light},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AppPalette::make(c.theme, c.system).scheme, c.scheme);
    }
    EXPECT_EQ(AppPalette::make(AppTheme::System, nullptr), AppPalette::light());
}

} // namespace
} // namespace mivo
