#pragma once

#include "widgets/theme/app_theme.h"

#include <QColor>
#include <QList>
#include <optional>

namespace mivo {

class ThemeManager;

/// One drop shadow: colour, blur radius and downward offset in points (no horizontal offset).
struct AppShadowStyle {
    QColor color;
    qreal radius = 0;
    qreal y = 0;
    bool operator==(const AppShadowStyle&) const = default;
};

struct AppButtonPalette {
    QColor primaryBackground;
    QColor primaryHoverBackground;
    QColor primaryPressedBackground;
    QColor secondaryBackground;
    QColor secondaryPressedBackground;
    QColor secondaryForeground;
    QColor secondaryPressedForeground;
    QColor secondaryHoverOverlay;
    QColor secondaryBorder;
    QColor secondaryHoverBorder;
    QColor linkForeground;
    QColor linkHoverForeground;
    QColor flowAddNodeHoverForeground;
    QColor textFieldForeground;
    QColor textFieldBackground;
    bool operator==(const AppButtonPalette&) const = default;
};

struct AppInlineControlPalette {
    QColor background;
    QColor activeBackground;
    QColor hoverOverlay;
    QColor activeBorder;
    QColor hoverBorder;
    QColor inactiveForeground;
    bool operator==(const AppInlineControlPalette&) const = default;
};

/// A card that can be hovered and selected. An absent colour keeps the ordinary look in that
/// state (no fill or no border drawn for it).
struct AppInteractiveSurfacePalette {
    std::optional<QColor> hoverBackground;
    std::optional<QColor> selectedBackground;
    QColor hoverOverlay;
    QColor selectedOverlay;
    std::optional<QColor> defaultBorder;
    std::optional<QColor> hoverBorder;
    std::optional<QColor> selectedBorder;
    AppShadowStyle defaultShadow;
    AppShadowStyle hoverShadow;
    AppShadowStyle selectedShadow;
    bool operator==(const AppInteractiveSurfacePalette&) const = default;
};

struct AppFlowNodeSurfacePalette {
    std::optional<QColor> hoverBackground;
    QColor hoverOverlay;
    std::optional<QColor> hoverBorder;
    AppShadowStyle defaultShadow;
    AppShadowStyle hoverShadow;
    bool operator==(const AppFlowNodeSurfacePalette&) const = default;
};

struct AppSidebarPalette {
    QColor rowBackground;
    QColor activeRowBackground;
    QColor iconActiveBackground;
    QColor groupDropBackground;
    QColor primaryText;
    QColor activeText;
    QColor disabledText;
    QColor disabledActiveText;
    bool operator==(const AppSidebarPalette&) const = default;
};

struct AppChromePalette {
    QColor editorDividerBorder;
    QColor editorDividerHighlight;
    /// Gradient stops along the drawer's leading edge, in order.
    QList<QColor> drawerLeadingEdgeColors;
    QColor settingsSelectionBackground;
    QColor settingsHoverBackground;
    AppShadowStyle settingsCardShadow;
    QColor settingsFooterDivider;
    QColor settingsFooterText;
    QColor settingsFooterLink;
    QColor settingsFooterLinkHover;
    bool operator==(const AppChromePalette&) const = default;
};

/// Every colour, border, shadow and the selection line width the interface draws with, for one
/// colour scheme. Views name no colour of their own; they take roles from the palette of their
/// window root (see AppThemeRoot).
struct AppPalette {
    /// Which scheme the palette is for: `Light` or `Dark`.
    AppTheme scheme = AppTheme::Light;

    QColor editorBackground;
    QColor canvasBackground;
    QColor sidebarBackground;
    QColor inspectorBackground;
    QColor browserBackground;
    QColor settingsBackground;
    QColor cardBackground;
    QColor controlBackground;
    QColor nodeDeleteButtonBackground;
    QColor nodeDeleteButtonForeground;
    QColor divider;
    QColor border;
    QColor primaryText;
    QColor secondaryText;
    QColor bodyTextColor;
    QColor tertiaryText;
    QColor successForeground;
    QColor dangerForeground;
    QColor executionIdleForeground;
    QColor executionDisabledForeground;
    QColor executionRunningForeground;
    QColor executionDelayingForeground;
    QColor executionWaitingUntilForeground;
    QColor executionSucceededForeground;
    QColor executionCompletedWithErrorsForeground;
    QColor executionSkippedForeground;
    QColor executionNotReachedForeground;
    QColor executionStoppedForeground;
    QColor executionCancelledForeground;
    QColor executionFailedForeground;
    QColor validationWarning;
    QColor triggerForeground;
    QColor triggerBackground;
    QColor triggerBorder;
    QColor conditionForeground;
    QColor conditionMatchModeTagForeground;
    QColor conditionMatchModeTagBackground;
    QColor conditionMatchModeInactiveForeground;
    QColor conditionMatchModeActiveForeground;
    QColor conditionBackground;
    QColor conditionBorder;
    QColor actionForeground;
    QColor actionBackground;
    QColor actionBorder;
    QColor inspectionUnderline;
    QColor selectionBackground;
    QColor selectionBorder;
    /// Points; the line width that goes with `selectionBorder`.
    qreal selectionBorderWidth = 1;
    QColor activeForeground;
    QColor incompleteForeground;
    QColor activeBackground;

    AppButtonPalette buttons;
    AppInlineControlPalette inlineControl;
    AppInteractiveSurfacePalette pickerCard;
    AppInteractiveSurfacePalette variableCard;
    AppFlowNodeSurfacePalette flowNode;
    AppSidebarPalette sidebar;
    AppChromePalette chrome;

    /// The label colour of the scheme: black × 0.85 in light, white × 0.85 in dark.
    QColor label() const;

    bool operator==(const AppPalette&) const = default;

    static const AppPalette& light();
    static const AppPalette& dark();
    /// `Light` and `Dark` give their palettes; `System` follows `currentSystemTheme`, where
    /// anything but `Dark` gives the light palette.
    static AppPalette make(AppTheme theme, AppTheme currentSystemTheme);
    /// As above, reading the current system theme from `manager` (light without one).
    static AppPalette make(AppTheme theme, const ThemeManager* manager);
};

/// "colour × a": `color` with its opacity multiplied by `opacity`.
QColor withOpacity(QColor color, qreal opacity);

/// The palette of a view that no window root configured (yet): the scheme in force in the shared
/// theme manager (the stored theme, else the system's), light without a manager. Read again at
/// every call, so a view built before it joins its window paints in the theme in force.
const AppPalette& defaultAppPalette();

} // namespace mivo
