#include "ui/settings/appearance_settings_section.h"

#include "platform/settings.h"
#include "store/rule_store.h"
#include "ui/settings/settings_layout.h"
#include "ui/settings/settings_picker.h"

#include <QVBoxLayout>

namespace mivo {

namespace {

void addSection(QWidget& section, QWidget* group) {
    auto* layout = new QVBoxLayout(&section);
    layout->setContentsMargins(0, 0, 0, 0);
    group->setParent(&section);
    layout->addWidget(group);
}

} // namespace

AppearanceSettingsSection::AppearanceSettingsSection(Settings& settings, SettingsAnalytics analytics,
                                                     QWidget* parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_analytics(std::move(analytics)) {
    m_picker = new SettingsPicker({{QStringLiteral("System"), QStringLiteral("system")},
                                   {QStringLiteral("Light"), QStringLiteral("light")},
                                   {QStringLiteral("Dark"), QStringLiteral("dark")}},
                                  [this](const QString& value) { chooseTheme(value); });
    m_picker->setObjectName(QStringLiteral("settings.theme-picker"));
    addSection(*this,
               new SettingsControlGroup(QStringLiteral("Appearance"),
                                        new SettingsControlPanel(QStringLiteral("Theme"),
                                                                 QStringLiteral("paintpalette"), m_picker)));
    connect(&m_settings, &Settings::changed, this, [this](const QString& key) {
        if (key == kAppThemeKey) {
            showStoredValue();
        }
    });
    showStoredValue();
}

void AppearanceSettingsSection::showStoredValue() {
    m_picker->setSelectedValue(m_settings.stringValue(kAppThemeKey, QStringLiteral("system")));
}

void AppearanceSettingsSection::chooseTheme(const QString& value) {
    m_settings.setValue(kAppThemeKey, value);
    if (m_analytics.setUserProperties) {
        m_analytics.setUserProperties({{QStringLiteral("theme"), value}});
    }
    if (m_analytics.track) {
        m_analytics.track(AnalyticsEvent::settingsChangeTheme,
                          TelemetryProperties{{QStringLiteral("theme"), value}});
    }
}

RuleBehaviorSettingsSection::RuleBehaviorSettingsSection(Settings& settings, SettingsAnalytics analytics,
                                                         QWidget* parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_analytics(std::move(analytics)) {
    m_run = new SettingsPicker({{QStringLiteral("Run Automatically"), QStringLiteral("runAutomatically")},
                                {QStringLiteral("Ask Before Running"), QStringLiteral("askBeforeRunning")}},
                               [this](const QString& value) { chooseStartBehavior(value); });
    m_run->setObjectName(QStringLiteral("settings.default-run-picker"));
    m_notifications =
        new SettingsPicker({{QStringLiteral("Show Notifications"), QStringLiteral("showNotifications")},
                            {QStringLiteral("Stay Silent"), QStringLiteral("staySilent")}},
                           [this](const QString& value) { chooseNotificationBehavior(value); });
    m_notifications->setObjectName(QStringLiteral("settings.default-notification-picker"));

    auto* card = new SettingsControlPanelGroup;
    card->addWidget(new SettingsControlRow(QStringLiteral("Run"), QStringLiteral("play.circle"), m_run));
    card->addWidget(new SettingsControlRowDivider);
    card->addWidget(
        new SettingsControlRow(QStringLiteral("Notifications"), QStringLiteral("bell"), m_notifications));
    addSection(*this, new SettingsControlGroup(QStringLiteral("Default Behavior"), card));

    connect(&m_settings, &Settings::changed, this, [this](const QString& key) {
        if (key == RuleStore::kDefaultStartBehaviorKey || key == RuleStore::kDefaultNotificationBehaviorKey) {
            showStoredValues();
        }
    });
    showStoredValues();
}

QString RuleBehaviorSettingsSection::startBehaviorSelection(const QString& stored) {
    return stored == QLatin1String("askBeforeRunning") ? stored : QStringLiteral("runAutomatically");
}

QString RuleBehaviorSettingsSection::notificationBehaviorSelection(const QString& stored) {
    return stored == QLatin1String("showNotifications") ? stored : QStringLiteral("staySilent");
}

void RuleBehaviorSettingsSection::showStoredValues() {
    m_run->setSelectedValue(
        startBehaviorSelection(m_settings.stringValue(RuleStore::kDefaultStartBehaviorKey)));
    m_notifications->setSelectedValue(
        notificationBehaviorSelection(m_settings.stringValue(RuleStore::kDefaultNotificationBehaviorKey)));
}

void RuleBehaviorSettingsSection::chooseStartBehavior(const QString& value) {
    m_settings.setValue(RuleStore::kDefaultStartBehaviorKey, value);
    if (m_analytics.track) {
        m_analytics.track(AnalyticsEvent::settingsChangeDefaultRunBehavior,
                          TelemetryProperties{{QStringLiteral("behavior"), value}});
    }
}

void RuleBehaviorSettingsSection::chooseNotificationBehavior(const QString& value) {
    m_settings.setValue(RuleStore::kDefaultNotificationBehaviorKey, value);
    if (m_analytics.track) {
        m_analytics.track(AnalyticsEvent::settingsChangeDefaultNotificationBehavior,
                          TelemetryProperties{{QStringLiteral("behavior"), value}});
    }
}

} // namespace mivo
