#include "platform/linux/file_settings.h"
#include "platform/sim/memory_settings.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

using mivo::Settings;

namespace {
class SettingsTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (std::string(GetParam()) == "memory") {
            settings = std::make_unique<mivo::MemorySettings>();
        } else {
            ASSERT_TRUE(dir.isValid());
            settings = std::make_unique<mivo::FileSettings>(dir.filePath("Mivo.conf"), nullptr);
        }
    }
    QTemporaryDir dir;
    std::unique_ptr<Settings> settings;
};
} // namespace

TEST_P(SettingsTest, EveryEffectiveWriteAndRemovalAnnouncesItsKey) {
    QSignalSpy spy(settings.get(), &Settings::changed);
    settings->setValue("appTheme", "dark");
    settings->setValue("appTheme", "dark"); // unchanged: no announcement
    settings->setValue("appTheme", "light");
    settings->remove("appTheme");
    settings->remove("appTheme"); // absent: no announcement
    ASSERT_EQ(spy.count(), 3);
    for (const auto& call : spy) {
        EXPECT_EQ(call.at(0).toString(), "appTheme");
    }
}

TEST_P(SettingsTest, TypedReadersFallBackForMissingAndMistypedValues) {
    EXPECT_TRUE(settings->boolValue("showsMenuBarIcon", true));
    settings->setValue("showsMenuBarIcon", false);
    EXPECT_FALSE(settings->boolValue("showsMenuBarIcon", true));
    settings->setValue("appLanguage", "zh-Hans");
    EXPECT_EQ(settings->stringValue("appLanguage"), "zh-Hans");
    EXPECT_EQ(settings->integerValue("appLanguage", 7), 7);
    settings->setValue("recentVariables", QStringList{"common.clipboard-text"});
    EXPECT_EQ(settings->stringListValue("recentVariables"), QStringList{"common.clipboard-text"});
    EXPECT_FALSE(settings->value("lastSelectedRuleID").has_value());
}

INSTANTIATE_TEST_SUITE_P(Backends, SettingsTest, ::testing::Values("memory", "file"));

TEST(FileSettings, ValuesSurviveAReopen) {
    QTemporaryDir dir;
    const QString file = dir.filePath("Mivo.conf");
    {
        mivo::FileSettings settings(file, nullptr);
        settings.setValue("dismissesCanvasHelpTip", true);
        settings.setValue("condition.variablePicker.selectedTab", "trigger");
    }
    mivo::FileSettings reopened(file, nullptr);
    EXPECT_TRUE(reopened.boolValue("dismissesCanvasHelpTip"));
    EXPECT_EQ(reopened.stringValue("condition.variablePicker.selectedTab"), "trigger");
}

TEST(FileSettings, WritingTheValuesAReopenedFileHoldsLeavesItAlone) {
    QTemporaryDir dir;
    const QString file = dir.filePath("Mivo.conf");
    // The file keeps flags and numbers as texts, and reads them back so.
    const QList<std::pair<QString, QVariant>> values{{"NSAutomaticDashSubstitutionEnabled", false},
                                                     {"showsMenuBarIcon", true},
                                                     {"undoDepth", 80},
                                                     {"appLanguage", "zh-Hans"}};
    {
        mivo::FileSettings settings(file, nullptr);
        for (const auto& [key, value] : values) {
            settings.setValue(key, value);
        }
    }
    struct stat written {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &written), 0);
    {
        mivo::FileSettings reopened(file, nullptr);
        QSignalSpy spy(&reopened, &Settings::changed);
        for (const auto& [key, value] : values) {
            reopened.setValue(key, value);
        }
        EXPECT_EQ(spy.count(), 0);
    }
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &after), 0);
    EXPECT_EQ(after.st_ino, written.st_ino) << "the file was written again";
}
