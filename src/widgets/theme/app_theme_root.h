#pragma once

#include "widgets/theme/app_palette.h"
#include "widgets/theme/app_theme.h"

#include <QObject>
#include <QPalette>
#include <QPointer>

class QWidget;

namespace mivo {

class Settings;
class ThemeManager;

/// The theme and palette of one window. A window root (the main window, a floating panel)
/// makes one as a child of its root widget; every widget below reads them through
/// `appPaletteOf` / `appThemeOf`. It resolves the stored "appTheme" and rebuilds the palette
/// when that setting or the system appearance changes, then sets the root's QPalette to the
/// scheme (so menus, selections and Qt's own controls follow) and repaints the window.
///
/// Main thread only. `settings` must outlive it; `manager` may be null (then `System` is light).
class AppThemeRoot final : public QObject {
    Q_OBJECT
public:
    AppThemeRoot(QWidget& root, ThemeManager* manager, Settings& settings);

    AppTheme theme() const { return m_theme; }
    const AppPalette& palette() const { return m_palette; }

    /// The root of `widget`'s window tree (its own or an ancestor's, across windows), or null.
    static const AppThemeRoot* of(const QWidget* widget);

signals:
    void paletteChanged();

private:
    void rebuild();

    QWidget& m_root;
    QPointer<ThemeManager> m_manager;
    Settings& m_settings;
    AppTheme m_theme = AppTheme::System;
    AppPalette m_palette;
};

/// The palette `widget` draws with, the one way to read it: the palette of its environment
/// (`UiEnvironment`, the nearest ancestor, itself included, that was given one), else its theme
/// root's, else the default palette. The reference is to where that palette is kept (the
/// environment's holder, the root, the default): valid while that widget lives; a palette kept
/// across a change is copied. Defined with the environment, which it reads.
const AppPalette& appPaletteOf(const QWidget* widget);
/// The theme `widget`'s root resolved, else `System`.
AppTheme appThemeOf(const QWidget* widget);

/// Qt's palette for the scheme of `palette`: window, text, base, buttons, highlight and tooltip
/// roles, so that Qt's own drawing (menus, selections) matches.
QPalette qtPaletteFor(const AppPalette& palette);

} // namespace mivo
