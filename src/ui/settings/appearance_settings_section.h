#pragma once

#include "ui/settings/settings_analytics.h"

#include <QWidget>

namespace mivo {

class Settings;
class SettingsPicker;

/// The "Appearance" section: the theme picker over the stored "appTheme" (default "system").
/// It only writes the setting; the windows follow it.
class AppearanceSettingsSection final : public QWidget {
    Q_OBJECT
public:
    static inline const QString kAppThemeKey = QStringLiteral("appTheme");

    AppearanceSettingsSection(Settings& settings, SettingsAnalytics analytics, QWidget* parent = nullptr);

    SettingsPicker* themePicker() const { return m_picker; }
    /// Stores the theme, sets it as the user property "theme" and tracks the change.
    void chooseTheme(const QString& value);

private:
    void showStoredValue();

    Settings& m_settings;
    SettingsAnalytics m_analytics;
    SettingsPicker* m_picker;
};

/// The "Default Behavior" section: how new rules start and whether they notify, over the stored
/// "defaultRuleStartBehavior" and "defaultRuleNotificationBehavior". The pickers read the
/// stored texts the way the rule store does when it makes a rule, so they show what a new rule
/// gets; existing rules keep theirs.
class RuleBehaviorSettingsSection final : public QWidget {
    Q_OBJECT
public:
    RuleBehaviorSettingsSection(Settings& settings, SettingsAnalytics analytics, QWidget* parent = nullptr);

    SettingsPicker* runPicker() const { return m_run; }
    SettingsPicker* notificationPicker() const { return m_notifications; }

    /// "askBeforeRunning" only for exactly that text, else "runAutomatically".
    static QString startBehaviorSelection(const QString& stored);
    /// "showNotifications" only for exactly that text, else "staySilent".
    static QString notificationBehaviorSelection(const QString& stored);

    void chooseStartBehavior(const QString& value);
    void chooseNotificationBehavior(const QString& value);

private:
    void showStoredValues();

    Settings& m_settings;
    SettingsAnalytics m_analytics;
    SettingsPicker* m_run;
    SettingsPicker* m_notifications;
};

} // namespace mivo
