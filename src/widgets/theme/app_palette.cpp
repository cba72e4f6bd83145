#include "widgets/theme/app_palette.h"

#include "widgets/theme/theme_manager.h"

namespace mivo {

namespace {

QColor hex(quint32 rgb) { return QColor::fromRgb(QRgb(rgb)); }

QColor white() { return QColor(255, 255, 255); }
QColor black() { return QColor(0, 0, 0); }
QColor clear() { return QColor(0, 0, 0, 0); }

QColor times(const QColor& color, qreal opacity) { return withOpacity(color, opacity); }

/// blend(c, p % target): the linear mix of the components, c × (1 − p) + target × p.
QColor blend(const QColor& color, qreal fraction, const QColor& target) {
    auto mix = [fraction](float from, float to) {
        return float(from * (1 - fraction) + to * fraction);
    };
    return QColor::fromRgbF(mix(color.redF(), target.redF()), mix(color.greenF(), target.greenF()),
                            mix(color.blueF(), target.blueF()), color.alphaF());
}

QColor labelOf(AppTheme scheme) { return times(scheme == AppTheme::Dark ? white() : black(), 0.85); }

AppShadowStyle shadow(const QColor& color, qreal radius, qreal y) { return {color, radius, y}; }

AppPalette makeLight() {
    const QColor accent = hex(0x5A4FCF);
    const QColor label = labelOf(AppTheme::Light);
    AppPalette p;
    p.scheme = AppTheme::Light;
    p.editorBackground = white();
    p.canvasBackground = white();
    p.sidebarBackground = hex(0xF9F9F9);
    p.inspectorBackground = hex(0xF7F7F7);
    p.browserBackground = hex(0xF8F8FA);
    p.settingsBackground = hex(0xFBFBFD);
    p.cardBackground = white();
    p.controlBackground = hex(0xF5F6F8);
    p.nodeDeleteButtonBackground = white();
    p.nodeDeleteButtonForeground = times(hex(0x6E6E73), 0.68);
    p.divider = times(black(), 0.04);
    p.border = times(black(), 0.06);
    p.primaryText = hex(0x1D1D1F);
    p.secondaryText = hex(0x6E6E73);
    p.bodyTextColor = hex(0x666666);
    p.tertiaryText = hex(0x8E8E93);
    p.successForeground = hex(0x45C438);
    p.dangerForeground = hex(0xFF3B30);
    p.executionIdleForeground = hex(0x8E8E93);
    p.executionDisabledForeground = hex(0xA0A0A5);
    p.executionRunningForeground = hex(0xDB9612);
    p.executionDelayingForeground = hex(0xB47B24);
    p.executionWaitingUntilForeground = hex(0x5F8F8A);
    p.executionSucceededForeground = hex(0x45C438);
    p.executionCompletedWithErrorsForeground = hex(0xBE7126);
    p.executionSkippedForeground = hex(0x9A6B1A);
    p.executionNotReachedForeground = hex(0x6E6E73);
    p.executionStoppedForeground = hex(0xC06A28);
    p.executionCancelledForeground = hex(0x7C7891);
    p.executionFailedForeground = hex(0xFF3B30);
    p.validationWarning = hex(0xDB9612);
    p.triggerForeground = hex(0x6558D9);
    p.triggerBackground = hex(0xF0EEFF);
    p.triggerBorder = hex(0xDCD7FA);
    p.conditionForeground = hex(0xA36B00);
    p.conditionMatchModeTagForeground = hex(0xA36B00);
    p.conditionMatchModeTagBackground = hex(0xFFF1B8);
    p.conditionMatchModeInactiveForeground = hex(0xA0A0A5);
    p.conditionMatchModeActiveForeground = hex(0x666666);
    p.conditionBackground = hex(0xFFF4D6);
    p.conditionBorder = hex(0xF0DDA8);
    p.actionForeground = hex(0x21845B);
    p.actionBackground = hex(0xE8F7EF);
    p.actionBorder = hex(0xCBE8D8);
    p.inspectionUnderline = times(hex(0x666666), 0.5);
    p.selectionBackground = hex(0xFCFDFF);
    p.selectionBorder = times(accent, 0.88);
    p.selectionBorderWidth = 1;
    p.activeForeground = accent;
    p.incompleteForeground = accent;
    p.activeBackground = hex(0xF4F5F7);

    p.buttons = AppButtonPalette{
        .primaryBackground = accent,
        .primaryHoverBackground = blend(accent, 0.08, white()),
        .primaryPressedBackground = blend(accent, 0.12, black()),
        .secondaryBackground = hex(0xECEBE9),
        .secondaryPressedBackground = blend(hex(0xECEBE9), 0.10, black()),
        .secondaryForeground = times(black(), 0.72),
        .secondaryPressedForeground = label,
        .secondaryHoverOverlay = times(times(label, 0.07), 0.5),
        .secondaryBorder = clear(),
        .secondaryHoverBorder = clear(),
        .linkForeground = accent,
        .linkHoverForeground = blend(accent, 0.27, white()),
        .flowAddNodeHoverForeground = accent,
        .textFieldForeground = hex(0x111111),
        .textFieldBackground = white(),
    };
    p.inlineControl = AppInlineControlPalette{
        .background = hex(0xE4E2E6),
        .activeBackground = hex(0xF5F3F6),
        .hoverOverlay = times(times(label, 0.07), 0.5),
        .activeBorder = times(accent, 0.52),
        .hoverBorder = times(accent, 0.14),
        .inactiveForeground = hex(0x3B90FF),
    };
    p.pickerCard = AppInteractiveSurfacePalette{
        .hoverBackground = std::nullopt,
        .selectedBackground = std::nullopt,
        .hoverOverlay = times(times(label, 0.07), 0.15),
        .selectedOverlay = clear(),
        .defaultBorder = std::nullopt,
        .hoverBorder = times(accent, 0.3),
        .selectedBorder = times(accent, 0.5),
        .defaultShadow = shadow(clear(), 0, 0),
        .hoverShadow = shadow(clear(), 0, 0),
        .selectedShadow = shadow(clear(), 0, 0),
    };
    p.variableCard = p.pickerCard;
    p.variableCard.selectedBorder = times(accent, 0.42);
    p.flowNode = AppFlowNodeSurfacePalette{
        .hoverBackground = std::nullopt,
        .hoverOverlay = times(white(), 0.08),
        .hoverBorder = std::nullopt,
        .defaultShadow = shadow(clear(), 0, 0),
        .hoverShadow = shadow(times(black(), 0.05), 2.5, 1),
    };
    p.sidebar = AppSidebarPalette{
        .rowBackground = hex(0xEAEAEA),
        .activeRowBackground = hex(0xEAEAEA),
        .iconActiveBackground = hex(0xEEECEF),
        .groupDropBackground = hex(0xE7E7E7),
        .primaryText = hex(0x111111),
        .activeText = hex(0x111111),
        .disabledText = times(hex(0x6E6E73), 0.85),
        .disabledActiveText = times(hex(0x6E6E73), 0.85),
    };
    p.chrome = AppChromePalette{
        .editorDividerBorder = hex(0xECEBE8),
        .editorDividerHighlight = white(),
        .drawerLeadingEdgeColors = {times(white(), 0.24), times(white(), 0.08), clear()},
        .settingsSelectionBackground = hex(0xEAEAEA),
        .settingsHoverBackground = hex(0xEAEAEA),
        .settingsCardShadow = shadow(times(black(), 0.025), 10, 4),
        .settingsFooterDivider = times(times(black(), 0.04), 0.65),
        .settingsFooterText = times(hex(0x6E6E73), 0.62),
        .settingsFooterLink = times(hex(0x6E6E73), 0.62),
        .settingsFooterLinkHover = blend(accent, 0.27, white()),
    };
    return p;
}

AppPalette makeDark() {
    const QColor base = hex(0x202030);
    const QColor deep = hex(0x191927);
    const QColor card = hex(0x323345);
    const QColor raised = hex(0x46495D);
    const QColor rim = hex(0x595D72);
    const QColor accent = hex(0x766AE0);
    const QColor accentLight = hex(0x877CED);
    const QColor accentPale = hex(0xB8B0FF);
    const QColor text = hex(0xD0D8F2);
    const QColor secondary = hex(0xBCC5DF);
    const QColor body = hex(0xA8B0CA);
    const QColor tertiary = hex(0x80879F);
    const QColor green = hex(0xA5DFA6);
    const QColor red = hex(0xEC8DA8);
    const QColor orange = hex(0xF2B289);
    AppPalette p;
    p.scheme = AppTheme::Dark;
    p.editorBackground = base;
    p.canvasBackground = base;
    p.sidebarBackground = deep;
    p.inspectorBackground = deep;
    p.browserBackground = deep;
    p.settingsBackground = base;
    p.cardBackground = card;
    p.controlBackground = raised;
    p.nodeDeleteButtonBackground = clear();
    p.nodeDeleteButtonForeground = secondary;
    p.divider = times(raised, 0.55);
    p.border = times(rim, 0.52);
    p.primaryText = text;
    p.secondaryText = secondary;
    p.bodyTextColor = body;
    p.tertiaryText = tertiary;
    p.successForeground = green;
    p.dangerForeground = red;
    p.executionIdleForeground = hex(0x72788E);
    p.executionDisabledForeground = hex(0x666C80);
    p.executionRunningForeground = hex(0xEEDDAA);
    p.executionDelayingForeground = hex(0xD5C486);
    p.executionWaitingUntilForeground = hex(0x91DDD2);
    p.executionSucceededForeground = green;
    p.executionCompletedWithErrorsForeground = hex(0xE7A778);
    p.executionSkippedForeground = hex(0xD6B36A);
    p.executionNotReachedForeground = hex(0x9299AF);
    p.executionStoppedForeground = hex(0xE99A6E);
    p.executionCancelledForeground = hex(0xAAA4C8);
    p.executionFailedForeground = red;
    p.validationWarning = orange;
    p.triggerForeground = accentLight;
    p.triggerBackground = hex(0x4B3F72);
    p.triggerBorder = times(accentLight, 0.42);
    p.conditionForeground = orange;
    p.conditionMatchModeTagForeground = hex(0xFFD76A);
    p.conditionMatchModeTagBackground = hex(0x6B5416);
    p.conditionMatchModeInactiveForeground = hex(0x777777);
    p.conditionMatchModeActiveForeground = text;
    p.conditionBackground = hex(0x186040);
    p.conditionBorder = times(orange, 0.36);
    p.actionForeground = green;
    p.actionBackground = hex(0x30463F);
    p.actionBorder = times(green, 0.34);
    p.inspectionUnderline = times(body, 0.72);
    p.selectionBackground = times(accent, 0.18);
    p.selectionBorder = accentPale;
    p.selectionBorderWidth = 1.5;
    p.activeForeground = accentPale;
    p.incompleteForeground = accentPale;
    p.activeBackground = raised;

    p.buttons = AppButtonPalette{
        .primaryBackground = accent,
        .primaryHoverBackground = accentLight,
        .primaryPressedBackground = hex(0x655AC8),
        .secondaryBackground = card,
        .secondaryPressedBackground = raised,
        .secondaryForeground = text,
        .secondaryPressedForeground = secondary,
        .secondaryHoverOverlay = times(text, 0.06),
        .secondaryBorder = times(rim, 0.45),
        .secondaryHoverBorder = times(accentLight, 0.35),
        .linkForeground = accentLight,
        .linkHoverForeground = accent,
        .flowAddNodeHoverForeground = accent,
        .textFieldForeground = text,
        .textFieldBackground = card,
    };
    p.inlineControl = AppInlineControlPalette{
        .background = times(white(), 0.1),
        .activeBackground = times(white(), 0.1),
        .hoverOverlay = times(text, 0.045),
        .activeBorder = times(accentLight, 0.58),
        .hoverBorder = times(accent, 0.24),
        .inactiveForeground = hex(0x86D4FF),
    };
    p.pickerCard = AppInteractiveSurfacePalette{
        .hoverBackground = raised,
        .selectedBackground = times(accent, 0.18),
        .hoverOverlay = times(text, 0.045),
        .selectedOverlay = times(accentLight, 0.04),
        .defaultBorder = times(rim, 0.48),
        .hoverBorder = times(accent, 0.34),
        .selectedBorder = times(accentLight, 0.52),
        .defaultShadow = shadow(times(black(), 0.16), 4, 1),
        .hoverShadow = shadow(times(black(), 0.24), 8, 3),
        .selectedShadow = shadow(times(black(), 0.2), 6, 2),
    };
    p.variableCard = p.pickerCard;
    p.flowNode = AppFlowNodeSurfacePalette{
        .hoverBackground = std::nullopt,
        .hoverOverlay = times(text, 0.035),
        .hoverBorder = std::nullopt,
        .defaultShadow = shadow(clear(), 0, 0),
        .hoverShadow = shadow(times(black(), 0.18), 2.5, 1),
    };
    p.sidebar = AppSidebarPalette{
        .rowBackground = card,
        .activeRowBackground = times(accent, 0.2),
        .iconActiveBackground = times(accent, 0.2),
        .groupDropBackground = times(accent, 0.15),
        .primaryText = text,
        .activeText = text,
        .disabledText = tertiary,
        .disabledActiveText = body,
    };
    p.chrome = AppChromePalette{
        .editorDividerBorder = times(black(), 0.24),
        .editorDividerHighlight = clear(),
        .drawerLeadingEdgeColors = {times(rim, 0.1), times(raised, 0.04), clear()},
        .settingsSelectionBackground = times(accent, 0.2),
        .settingsHoverBackground = card,
        .settingsCardShadow = shadow(times(black(), 0.22), 8, 3),
        .settingsFooterDivider = times(raised, 0.42),
        .settingsFooterText = tertiary,
        .settingsFooterLink = body,
        .settingsFooterLinkHover = accentLight,
    };
    return p;
}

} // namespace

QColor withOpacity(QColor color, qreal opacity) {
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

QColor AppPalette::label() const { return labelOf(scheme); }

const AppPalette& AppPalette::light() {
    static const AppPalette palette = makeLight();
    return palette;
}

const AppPalette& AppPalette::dark() {
    static const AppPalette palette = makeDark();
    return palette;
}

AppPalette AppPalette::make(AppTheme theme, AppTheme currentSystemTheme) {
    switch (theme) {
    case AppTheme::Light:
        return light();
    case AppTheme::Dark:
        return dark();
    case AppTheme::System:
        break;
    }
    return currentSystemTheme == AppTheme::Dark ? dark() : light();
}

AppPalette AppPalette::make(AppTheme theme, const ThemeManager* manager) {
    return make(theme, manager ? manager->currentSystemTheme() : AppTheme::Light);
}

const AppPalette& defaultAppPalette() {
    const ThemeManager* manager = ThemeManager::shared();
    return manager && manager->schemeInForce() == AppTheme::Dark ? AppPalette::dark() : AppPalette::light();
}

} // namespace mivo
