#pragma once

#include "ui/app_state/main_content_mode.h"
#include "ui/settings/settings_analytics.h"
#include "widgets/controls/control_button.h"
#include "widgets/theme/app_palette.h"

#include <QColor>
#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

namespace mivo {

class SettingsText;

/// One row of the settings sidebar: a symbol and a text on a rounded background that shows
/// the selection, else the hover.
class SettingsSidebarRow final : public ControlButton {
    Q_OBJECT
public:
    SettingsSidebarRow(QString title, QString systemImage, bool secondary, qreal rowHeight,
                       std::function<void()> action, QWidget* parent = nullptr);

    const QString& title() const { return m_title; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    /// The fill: the selection colour when selected, else the hover colour when hovered, else
    /// clear.
    static QColor background(bool selected, bool hovering, const AppPalette& palette);
    QColor currentBackground() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void activate() override;

private:
    QString m_title;
    QString m_systemImage;
    bool m_secondary;
    qreal m_rowHeight;
    std::function<void()> m_action;
    bool m_selected = false;
};

/// The settings sidebar: the title "Settings", a row per page and, at the bottom, "Back to
/// Rules". The workspace owns the selected page: a click tracks the page's event (also for the
/// selected page) and then reports the page through `onSelect`.
class SettingsSidebarView final : public QWidget {
    Q_OBJECT
public:
    /// Room above the "Settings" title.
    static constexpr int kTitleTopPadding = 8;

    struct Configuration {
        SettingsPage selection = SettingsPage::general;
        std::function<void(SettingsPage)> onSelect;
        std::function<void()> onBackToRules;
        SettingsAnalytics analytics;
        qreal horizontalPadding = 8;
        qreal rowHeight = 32;
    };

    explicit SettingsSidebarView(Configuration configuration, QWidget* parent = nullptr);

    SettingsPage selection() const { return m_configuration.selection; }
    void setSelection(SettingsPage page);

    SettingsSidebarRow* row(SettingsPage page) const;
    SettingsSidebarRow* backToRulesRow() const { return m_back; }
    SettingsText* title() const { return m_title; }

    void selectPage(SettingsPage page);
    void backToRules();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Configuration m_configuration;
    QList<SettingsSidebarRow*> m_rows;
    SettingsText* m_title;
    SettingsSidebarRow* m_back;
    QWidget* m_bottom;
};

} // namespace mivo
