#include "model/catalog/rule_component_catalog.h"
#include "model/catalog/trigger_keys.h"
#include "model/pinned_locale.h"
#include "model/presentation/rule_schedule_date_time_layout.h"
#include "model/presentation_test_support.h"
#include "model/qt_printers.h"
#include "model/test_values.h"
#include "platform/sim/memory_settings.h"
#include "platform/sim/simulated_clock.h"
#include "shared/localization.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace mivo;
using namespace mivo::test;

namespace {

using Layout = RuleScheduleDateTimeLayout;
using Fragment = Layout::Fragment;
using Value = RuleComponentValue;

class ScheduleSentenceTest : public PinnedLocaleTest {
protected:
    void SetUp() override {
        PinnedLocaleTest::SetUp();
        installLocalizationSettings(nullptr);
        const RuleComponentCatalog catalog =
            RuleComponentCatalog::builtIn(clock, RuleCatalogContext{}, RulePlatformFeatures::all());
        definition = *catalog.definition(RuleComponentKey(TriggerKeys::scheduleDateTime));
    }

    RuleRenderedParameter render(const Value::Dictionary& values) const {
        RuleComponentInstance instance;
        instance.configuration.values = values;
        const RuleParameterDefinition& frequency = *definition.parameter(QStringLiteral("scheduleFrequency"));
        const auto stored = values.find(frequency.id);
        return scheduleDateTimeDescription(
            frequency, stored == values.end() ? Value() : stored->second, instance, definition.parameters,
            [&](const RuleParameterDefinition& parameter) { return values.contains(parameter.id); }, false);
    }

    SimulatedClock clock;
    RuleComponentDefinition definition;
};

QStringList identities(const QList<Fragment>& fragments) {
    QStringList result;
    for (const Fragment& fragment : fragments) {
        result.append(fragment.identity());
    }
    return result;
}

TEST_F(ScheduleSentenceTest, DefaultLayoutsAndTheirTemplates) {
    EXPECT_EQ(identities(Layout::forRepeat(QStringLiteral("weekly")).fragments),
              (QStringList{"text:on", "parameter:weeklyWeekdays:automatic", "text:at",
                           "parameter:weeklyTime:58.0"}));
    EXPECT_EQ(Layout::defaultTemplate(Layout::forRepeat(QStringLiteral("weekly")).fragments),
              QStringLiteral("{scheduleFrequency} on {weeklyWeekdays} at {weeklyTime}"));
    for (const char* key : {"Daily", "hourly", ""}) {
        EXPECT_EQ(Layout::forRepeat(QString::fromUtf8(key)), Layout::forRepeat(QStringLiteral("once")))
            << key;
    }
    EXPECT_EQ(Layout::forRepeat(QStringLiteral("x")).mode, QStringLiteral("once"));
}

TEST_F(ScheduleSentenceTest, TemplatesKeepTheDefaultWidths) {
    const QList<Fragment> defaults = Layout::forRepeat(QStringLiteral("daily")).fragments;
    const auto fragments =
        Layout::templateFragments(QStringLiteral("{dailyTime} {scheduleFrequency}"), defaults);
    ASSERT_TRUE(fragments);
    EXPECT_EQ(identities(*fragments),
              (QStringList{"parameter:dailyTime:58.0", "parameter:scheduleFrequency:88.0"}));
    EXPECT_FALSE(Layout::templateFragments(QStringLiteral("{weeklyTime}"), defaults));
}

TEST_F(ScheduleSentenceTest, TheFiveRepeatSentences) {
    const QDateTime instant(QDate(2024, 3, 5), QTime(13, 35), Qt::UTC); // 14:35 in Berlin
    const QList<std::tuple<Value::Dictionary, QString>> cases = {
        {{{"scheduleFrequency", Value::string("once")}, {"onceDate", Value::date(instant)}},
         QStringLiteral("once at Mar 5, 2024, 2:35:00\u202fPM")},
        {{{"scheduleFrequency", Value::string("daily")}, {"dailyTime", Value::string("07:30:00")}},
         QStringLiteral("daily at 07:30:00")},
        {{{"scheduleFrequency", Value::string("weekly")},
          {"weeklyWeekdays", Value::string("2,6")},
          {"weeklyTime", Value::string("18:00:00")}},
         QStringLiteral("weekly on Mon, Fri at 18:00:00")},
        {{{"scheduleFrequency", Value::string("monthly")},
          {"monthlyDays", Value::string("1,15")},
          {"monthlyTime", Value::string("09:00:00")}},
         QStringLiteral("monthly on days 1, 15 at 09:00:00")},
        {{{"scheduleFrequency", Value::string("yearly")},
          {"yearlyDates", Value::string("12-25")},
          {"yearlyTime", Value::string("08:00:00")}},
         QStringLiteral("yearly on Dec 25 at 08:00:00")},
    };
    for (const auto& [values, expected] : cases) {
        const RuleRenderedParameter rendered = render(values);
        EXPECT_EQ(rendered.text, expected);
        for (const auto& part : rendered.parts) {
            if (part.kind == RuleComponentDescriptionPart::Kind::tag) {
                EXPECT_TRUE(part.isConfigured) << part.title.toStdString();
            }
        }
    }
}

TEST_F(ScheduleSentenceTest, RepeatFallsBackToTheDefaultThenOnce) {
    const RuleRenderedParameter numeric = render({{"scheduleFrequency", Value::integer(3)}});
    // The stored value is still what the repeat token shows; the layout is the default's.
    EXPECT_EQ(describe(numeric.parts).mid(0, 3), (QStringList{"tag(3)", "text(at)", "tag?(Date & Time)"}));

    RuleParameterDefinition withoutDefault = *definition.parameter(QStringLiteral("scheduleFrequency"));
    withoutDefault.defaultValue.reset();
    const auto rendered = scheduleDateTimeDescription(withoutDefault, Value::boolean(true),
                                                      RuleComponentInstance{}, {withoutDefault}, {}, false);
    EXPECT_EQ(describe(rendered.parts), (QStringList{"tag?(Schedule Frequency)", "text(at)"}));
}

TEST_F(ScheduleSentenceTest, TranslationsAreUsedOnlyWithTheSamePlaceholders) {
    MemorySettings settings;
    settings.setValue(QStringLiteral("appLanguage"), QStringLiteral("zh-Hans"));
    installLocalizationSettings(&settings);
    const Layout weekly = Layout::forRepeat(QStringLiteral("weekly"));
    const QList<Fragment> fragments = Layout::localizedFragments(weekly.mode, weekly.fragments);
    EXPECT_EQ(identities(fragments).filter(QStringLiteral("parameter:")),
              (QStringList{"parameter:scheduleFrequency:88.0", "parameter:weeklyWeekdays:automatic",
                           "parameter:weeklyTime:58.0"}));
    EXPECT_NE(fragments,
              *Layout::templateFragments(Layout::defaultTemplate(weekly.fragments), weekly.fragments));
    installLocalizationSettings(nullptr);
}

TEST_F(ScheduleSentenceTest, TranslationsWithoutTheRepeatFieldFallBackToEnglish) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("zh-Hans")));
    QFile table(dir.filePath(QStringLiteral("zh-Hans/RuleCopy.json")));
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    table.write(R"({"component.trigger.schedule.date-time.daily.template": "每天 {dailyTime}",
                    "component.trigger.schedule.date-time.weekly.template": "{scheduleFrequency} {weeklyTime"})");
    table.close();
    mivo::detail::setLocalizationRoot(dir.path());
    MemorySettings settings;
    settings.setValue(QStringLiteral("appLanguage"), QStringLiteral("zh-Hans"));
    installLocalizationSettings(&settings);
    for (const char* mode : {"daily", "weekly"}) {
        const Layout layout = Layout::forRepeat(QString::fromUtf8(mode));
        EXPECT_EQ(Layout::localizedFragments(layout.mode, layout.fragments),
                  *Layout::templateFragments(Layout::defaultTemplate(layout.fragments), layout.fragments))
            << mode;
    }
    installLocalizationSettings(nullptr);
    mivo::detail::setLocalizationRoot(QStringLiteral(":/i18n"));
}

} // namespace
