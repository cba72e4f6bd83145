#include "settings_test_support.h"
#include "ui/settings/appearance_settings_section.h"
#include "ui/settings/settings_picker.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

std::optional<QString> checkedTitle(const SettingsPicker& picker) {
    for (const FloatingContextMenuItem& item : picker.menuItems()) {
        if (item.isSelected) {
            return item.title;
        }
    }
    return std::nullopt;
}

void choose(const SettingsPicker& picker, const QString& title) {
    for (const FloatingContextMenuItem& item : picker.menuItems()) {
        if (item.title == title) {
            item.action();
            return;
        }
    }
    FAIL() << "no option " << title.toStdString();
}

TEST(AppearanceSettingsTest, ThemePickerShowsTheStoredThemeAndStoresTheChoice) {
    struct Case {
        std::optional<QString> stored;
        std::optional<QString> checked;
    };
    for (const Case& c :
         {Case{std::nullopt, QStringLiteral("System")}, Case{QStringLiteral("dark"), QStringLiteral("Dark")},
          Case{QStringLiteral("sepia"), std::nullopt}}) {
        MemorySettings settings;
        if (c.stored) {
            settings.setValue(QStringLiteral("appTheme"), *c.stored);
        }
        test::SettingsRecorder recorder;
        AppearanceSettingsSection section(settings, recorder.analytics());
        EXPECT_EQ(checkedTitle(*section.themePicker()), c.checked) << c.stored.value_or("none").toStdString();
        EXPECT_EQ(section.themePicker()->selectedTitle(), c.checked.value_or(QString()));
    }

    MemorySettings settings;
    settings.setValue(QStringLiteral("appTheme"), QStringLiteral("sepia"));
    test::SettingsRecorder recorder;
    AppearanceSettingsSection section(settings, recorder.analytics());
    choose(*section.themePicker(), QStringLiteral("Light"));
    EXPECT_EQ(settings.stringValue(QStringLiteral("appTheme")), QStringLiteral("light"));
    EXPECT_EQ(recorder.calls, (QStringList{QStringLiteral("user theme=light"),
                                           QStringLiteral("Settings - Change Theme theme=light")}));
    EXPECT_EQ(checkedTitle(*section.themePicker()), QStringLiteral("Light"));
}

TEST(AppearanceSettingsTest, BehaviourPickersReadLikeTheStoreAndWriteOnlyWhenChosen) {
    struct Case {
        std::optional<QString> start;
        std::optional<QString> notification;
        QString startShown;
        QString notificationShown;
    };
    const QList<Case> cases{
        {std::nullopt, std::nullopt, QStringLiteral("Run Automatically"), QStringLiteral("Stay Silent")},
        {QStringLiteral("askBeforeRunning"), QStringLiteral("showNotifications"),
         QStringLiteral("Ask Before Running"), QStringLiteral("Show Notifications")},
        {QStringLiteral("AskBeforeRunning"), QStringLiteral("loud"), QStringLiteral("Run Automatically"),
         QStringLiteral("Stay Silent")},
    };
    for (const Case& c : cases) {
        MemorySettings settings;
        if (c.start) {
            settings.setValue(QStringLiteral("defaultRuleStartBehavior"), *c.start);
        }
        if (c.notification) {
            settings.setValue(QStringLiteral("defaultRuleNotificationBehavior"), *c.notification);
        }
        test::SettingsRecorder recorder;
        RuleBehaviorSettingsSection section(settings, recorder.analytics());
        EXPECT_EQ(section.runPicker()->selectedTitle(), c.startShown);
        EXPECT_EQ(section.notificationPicker()->selectedTitle(), c.notificationShown);
        // Showing writes nothing.
        EXPECT_EQ(settings.value(QStringLiteral("defaultRuleStartBehavior")),
                  c.start ? std::optional<QVariant>(*c.start) : std::nullopt);
    }

    MemorySettings settings;
    test::SettingsRecorder recorder;
    RuleBehaviorSettingsSection section(settings, recorder.analytics());
    choose(*section.runPicker(), QStringLiteral("Ask Before Running"));
    choose(*section.notificationPicker(), QStringLiteral("Show Notifications"));
    EXPECT_EQ(settings.stringValue(QStringLiteral("defaultRuleStartBehavior")),
              QStringLiteral("askBeforeRunning"));
    EXPECT_EQ(settings.stringValue(QStringLiteral("defaultRuleNotificationBehavior")),
              QStringLiteral("showNotifications"));
    EXPECT_EQ(
        recorder.calls,
        (QStringList{
            QStringLiteral("Settings - Change Default Run Behavior behavior=askBeforeRunning"),
            QStringLiteral("Settings - Change Default Notification Behavior behavior=showNotifications")}));
    EXPECT_EQ(section.runPicker()->selectedTitle(), QStringLiteral("Ask Before Running"));
}

} // namespace
} // namespace mivo
