#include "widgets/theme/app_theme_root.h"

#include "platform/settings.h"
#include "widgets/theme/theme_manager.h"

#include <QWidget>

namespace mivo {

AppThemeRoot::AppThemeRoot(QWidget& root, ThemeManager* manager, Settings& settings)
    : QObject(&root)
    , m_root(root)
    , m_manager(manager)
    , m_settings(settings) {
    connect(&settings, &Settings::changed, this, [this](const QString& key) {
        if (key == QLatin1String(appThemeSettingKey)) {
            rebuild();
        }
    });
    if (manager) {
        connect(manager, &ThemeManager::currentSystemThemeChanged, this, &AppThemeRoot::rebuild);
    }
    rebuild();
}

void AppThemeRoot::rebuild() {
    std::optional<QVariant> stored = m_settings.value(QString::fromLatin1(appThemeSettingKey));
    m_theme = appThemeFromStoredValue(stored ? std::optional<QString>(stored->toString()) : std::nullopt);
    AppPalette palette = AppPalette::make(m_theme, m_manager.data());
    const bool changed = !(palette == m_palette);
    m_palette = std::move(palette);
    // Announced before Qt's palette reaches the widgets, so that an environment following this
    // root holds the new palette by the time their palette-change events read it.
    if (changed) {
        emit paletteChanged();
    }
    m_root.setPalette(qtPaletteFor(m_palette));
    m_root.update();
}

const AppThemeRoot* AppThemeRoot::of(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* root = w->findChild<AppThemeRoot*>(QString(), Qt::FindDirectChildrenOnly)) {
            return root;
        }
    }
    return nullptr;
}

AppTheme appThemeOf(const QWidget* widget) {
    const AppThemeRoot* root = AppThemeRoot::of(widget);
    return root ? root->theme() : AppTheme::System;
}

QPalette qtPaletteFor(const AppPalette& palette) {
    const bool dark = palette.scheme == AppTheme::Dark;
    QPalette qt;
    const QColor window = palette.editorBackground;
    const QColor text = palette.primaryText;
    qt.setColor(QPalette::Window, window);
    qt.setColor(QPalette::WindowText, text);
    qt.setColor(QPalette::Base, palette.buttons.textFieldBackground);
    qt.setColor(QPalette::AlternateBase, palette.controlBackground);
    qt.setColor(QPalette::Text, palette.buttons.textFieldForeground);
    qt.setColor(QPalette::PlaceholderText, palette.tertiaryText);
    qt.setColor(QPalette::Button, palette.cardBackground);
    qt.setColor(QPalette::ButtonText, text);
    // The system red of destructive menu entries, the same in both schemes.
    qt.setColor(QPalette::BrightText, QColor(0xFF, 0x3B, 0x30));
    qt.setColor(QPalette::Highlight, palette.buttons.primaryBackground);
    qt.setColor(QPalette::HighlightedText, Qt::white);
    qt.setColor(QPalette::ToolTipBase, palette.cardBackground);
    qt.setColor(QPalette::ToolTipText, text);
    qt.setColor(QPalette::Link, palette.buttons.linkForeground);
    qt.setColor(QPalette::Light, dark ? palette.controlBackground : QColor(Qt::white));
    qt.setColor(QPalette::Mid, palette.secondaryText);
    qt.setColor(QPalette::Dark, dark ? QColor(Qt::black) : palette.secondaryText);
    qt.setColor(QPalette::Disabled, QPalette::WindowText, palette.tertiaryText);
    qt.setColor(QPalette::Disabled, QPalette::Text, palette.tertiaryText);
    qt.setColor(QPalette::Disabled, QPalette::ButtonText, palette.tertiaryText);
    return qt;
}

} // namespace mivo
