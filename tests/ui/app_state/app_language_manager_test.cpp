#include "platform/sim/memory_settings.h"
#include "ui/app_state/app_language_manager.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

TEST(AppLanguageManager, OnlyZhHansSelectsSimplifiedChinese) {
    const std::vector<std::pair<std::optional<QString>, AppLanguage>> cases = {
        {QStringLiteral("zh-Hans"), AppLanguage::SimplifiedChinese},
        {QStringLiteral("en"), AppLanguage::English},
        {QStringLiteral("zh-hans"), AppLanguage::English},
        {QStringLiteral("fr"), AppLanguage::English},
        {std::nullopt, AppLanguage::English},
    };
    for (const auto& [stored, expected] : cases) {
        MemorySettings settings;
        if (stored) {
            settings.setValue(QStringLiteral("appLanguage"), *stored);
        }
        EXPECT_EQ(AppLanguageManager(settings).currentLanguage(), expected)
            << stored.value_or("none").toStdString();
    }
}

TEST(AppLanguageManager, WritingTheLanguageChangesOnlyThePublishedValue) {
    MemorySettings settings;
    AppLanguageManager manager(settings);
    int changes = 0;
    QObject::connect(&manager, &AppLanguageManager::currentLanguageChanged, [&changes] { ++changes; });
    manager.setCurrentLanguage(AppLanguage::SimplifiedChinese);
    manager.setCurrentLanguage(AppLanguage::SimplifiedChinese);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(settings.contains(QStringLiteral("appLanguage")));
}

TEST(AppLanguageManager, RawValuesNameTheTwoLanguages) {
    EXPECT_EQ(AppLanguageManager::languageFromRawValue(QStringLiteral("en")), AppLanguage::English);
    EXPECT_EQ(AppLanguageManager::languageFromRawValue(QStringLiteral("zh-Hans")),
              AppLanguage::SimplifiedChinese);
    EXPECT_EQ(AppLanguageManager::languageFromRawValue(QStringLiteral("de")), std::nullopt);
}

} // namespace
} // namespace mivo
