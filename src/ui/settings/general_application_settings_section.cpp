#include "ui/settings/general_application_settings_section.h"

#include "platform/settings.h"
#include "shared/launch_at_login_manager.h"
#include "ui/settings/settings_layout.h"
#include "widgets/controls/automation_link_button.h"
#include "widgets/controls/toggle_switch.h"
#include "widgets/environment/app_ui_text.h"
#include "widgets/theme/system_font.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace mivo {

GeneralApplicationSettingsSection::GeneralApplicationSettingsSection(Services services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services)) {
    m_menuBar = new ToggleSwitch;
    m_menuBar->setObjectName(QStringLiteral("settings.show-in-menu-bar"));
    // The icon lives in the desktop's tray (status notifier area), not in a menu bar.
    m_menuBar->setAccessibleName(appUIText(QStringLiteral("Show in Tray")));
    m_launchAtLogin = new ToggleSwitch;
    m_launchAtLogin->setObjectName(QStringLiteral("settings.launch-at-login"));
    m_launchAtLogin->setAccessibleName(QStringLiteral("Launch at Login"));

    auto* card = new SettingsControlPanelGroup;
    card->addWidget(new SettingsControlRow(appUIText(QStringLiteral("Show in Tray")),
                                           QStringLiteral("menubar.rectangle"), m_menuBar));
    card->addWidget(new SettingsControlRowDivider);
    card->addWidget(
        new SettingsControlRow(QStringLiteral("Launch at Login"), QStringLiteral("power"), m_launchAtLogin));

    m_statusLine = new QWidget;
    auto* status = new QHBoxLayout(m_statusLine);
    status->setContentsMargins(16, 8, 16, 0);
    status->setSpacing(0);
    m_message = new SettingsText(
        QString(), systemFont(12), [](const AppPalette& p) { return p.dangerForeground; },
        SettingsText::Overflow::wraps, m_statusLine);
    status->addWidget(m_message, 1, Qt::AlignTop);
    status->addSpacing(12 + 8);
    AutomationLinkButtonConfiguration link;
    link.title = QStringLiteral("Open Login Items");
    link.fontSize = 12;
    link.action = [this] {
        openLoginItems();
    };
    m_openLoginItems = new AutomationLinkButton(std::move(link), m_statusLine);
    status->addWidget(m_openLoginItems, 0, Qt::AlignTop);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(card);
    column->addWidget(m_statusLine);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new SettingsControlGroup(QStringLiteral("Application"), content, this));

    connect(m_menuBar, &ToggleSwitch::toggled, this, &GeneralApplicationSettingsSection::setShowsMenuBarIcon);
    connect(m_launchAtLogin, &ToggleSwitch::toggled, this,
            &GeneralApplicationSettingsSection::setLaunchAtLogin);
    connect(&m_services.settings, &Settings::changed, this, [this](const QString& key) {
        if (key == kShowsMenuBarIconKey) {
            showStoredValue();
        }
    });
    connect(&m_services.launchAtLogin, &LaunchAtLoginManager::statusStateChanged, this,
            &GeneralApplicationSettingsSection::showManagerState);
    connect(&m_services.launchAtLogin, &LaunchAtLoginManager::isUpdatingChanged, this,
            &GeneralApplicationSettingsSection::showManagerState);
    // An approval given elsewhere reaches the switch when the user comes back.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) {
            m_services.launchAtLogin.refreshStatus();
        }
    });
    showStoredValue();
    showManagerState();
}

void GeneralApplicationSettingsSection::showStoredValue() {
    m_menuBar->setOn(m_services.settings.boolValue(kShowsMenuBarIconKey, true));
}

void GeneralApplicationSettingsSection::showManagerState() {
    const LaunchAtLoginManager::StatusState& state = m_services.launchAtLogin.statusState();
    m_launchAtLogin->setOn(state.isEnabled);
    m_launchAtLogin->setEnabled(!m_services.launchAtLogin.isUpdating());
    m_message->setText(state.errorMessage.value_or(QString()));
    m_openLoginItems->setVisible(state.requiresApproval);
    m_statusLine->setVisible(state.errorMessage.has_value());
}

void GeneralApplicationSettingsSection::setShowsMenuBarIcon(bool shows) {
    m_services.settings.setValue(kShowsMenuBarIconKey, shows);
    if (m_services.analytics.track) {
        m_services.analytics.track(AnalyticsEvent::settingsChangeShowInMenuBar,
                                   TelemetryProperties{{QStringLiteral("enabled"), shows}});
    }
}

void GeneralApplicationSettingsSection::setLaunchAtLogin(bool enabled) {
    if (m_services.analytics.track) {
        m_services.analytics.track(AnalyticsEvent::settingsChangeLaunchAtLogin,
                                   TelemetryProperties{{QStringLiteral("enabled"), enabled}});
    }
    // The manager ignores a request while one runs; it outlives the section.
    [[maybe_unused]] auto change = m_services.launchAtLogin.setEnabled(enabled);
}

void GeneralApplicationSettingsSection::openLoginItems() {
    if (m_services.analytics.track) {
        m_services.analytics.track(AnalyticsEvent::settingsClickOpenLoginItems, std::nullopt);
    }
    if (m_services.openLoginItems) {
        m_services.openLoginItems();
    }
}

void GeneralApplicationSettingsSection::showEvent(QShowEvent* event) {
    m_services.launchAtLogin.refreshStatus();
    QWidget::showEvent(event);
}

} // namespace mivo
