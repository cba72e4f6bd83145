#include "platform/sim/memory_settings.h"
#include "shared/localization.h"
#include "shared/rule_system_permission_requirement.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace mivo;
using Req = RuleSystemPermissionRequirement;
using Status = RuleSystemPermissionStatus;

TEST(PermissionRequirement, RawValuesAreTheCaseNamesAndNothingElseDecodes) {
    QStringList raws;
    for (auto requirement : kAllRuleSystemPermissionRequirements) {
        raws.append(rawValue(requirement));
        EXPECT_EQ(ruleSystemPermissionRequirementFromRawValue(rawValue(requirement)), requirement);
    }
    EXPECT_EQ(raws, (QStringList{"accessibility", "bluetooth", "launchAtLogin", "notifications",
                                 "screenRecording", "automationSystemEvents", "automationGoogleChrome",
                                 "automationSafari", "translationShortcut"}));
    for (const char* other : {"Accessibility", "accessibility ", "", "automation"}) {
        EXPECT_FALSE(ruleSystemPermissionRequirementFromRawValue(QString::fromLatin1(other)).has_value())
            << other;
    }
}

TEST(PermissionRequirement, ActionTitlesByStatus) {
    struct Case {
        Req requirement;
        Status status;
        const char* title;
    };
    const Case cases[] = {
        {Req::accessibility, Status::allowed, ""},
        {Req::accessibility, Status::checking, ""},
        {Req::accessibility, Status::notDetermined, "Allow Access"},
        {Req::bluetooth, Status::denied, "Open Settings"},
        {Req::screenRecording, Status::unsupported, "Open Settings"},
        {Req::translationShortcut, Status::checking, ""},
        {Req::translationShortcut, Status::notDetermined, "Install Shortcut"},
        {Req::translationShortcut, Status::denied, "Install Shortcut"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(actionTitle({c.requirement, c.status}).toStdString(), c.title)
            << rawValue(c.requirement).toStdString() << "=" << caseName(c.status).toStdString();
    }
    EXPECT_EQ(actionMessage(Req::screenRecording), "Allow Screen Recording access.");
    EXPECT_EQ(actionMessage(Req::translationShortcut), "Install the Mivo translation Shortcut.");
}

TEST(PermissionRequirement, EveryTextHasASimplifiedChineseTranslation) {
    MemorySettings settings;
    settings.setValue(QStringLiteral("appLanguage"), QStringLiteral("zh-Hans"));
    installLocalizationSettings(&settings);
    EXPECT_EQ(actionMessage(Req::notifications), QStringLiteral("请允许通知。"));
    EXPECT_EQ(actionTitle({Req::accessibility, Status::denied}), QStringLiteral("打开设置"));
    installLocalizationSettings(nullptr);

    QFile english(QStringLiteral(":/i18n/en/PermissionCopy.json"));
    QFile chinese(QStringLiteral(":/i18n/zh-Hans/PermissionCopy.json"));
    ASSERT_TRUE(english.open(QIODevice::ReadOnly));
    ASSERT_TRUE(chinese.open(QIODevice::ReadOnly));
    const QJsonObject en = QJsonDocument::fromJson(english.readAll()).object();
    const QJsonObject zh = QJsonDocument::fromJson(chinese.readAll()).object();
    EXPECT_EQ(en.keys(), zh.keys());
    for (auto requirement : kAllRuleSystemPermissionRequirements) {
        const QString key = QStringLiteral("permission.%1.action-message").arg(rawValue(requirement));
        EXPECT_EQ(en.value(key).toString(),
                  localizedAppStringIn(AppLanguage::English, key, QString(), AppStringTable::PermissionCopy));
        EXPECT_EQ(en.value(key).toString(), actionMessage(requirement)) << key.toStdString();
    }
}
