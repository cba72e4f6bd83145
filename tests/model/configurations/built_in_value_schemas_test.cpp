#include "model/qt_printers.h"
#include "model/schema/rule_value_schema.h"
#include "platform/sim/memory_settings.h"
#include "platform/sim/simulated_input_sources.h"
#include "shared/localization.h"
#include "support/string_tables_fixture.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace mivo;

namespace {

using Op = RuleValueOperator;
using S = RuleValueSchema;

struct Named {
    const char* name;
    const RuleValueSchema& schema;
};

// Every shared built-in schema, by accessor.
std::vector<Named> builtIns() {
    return {
        {"application", S::application()},
        {"applicationList", S::applicationList()},
        {"runningApplication", S::runningApplication()},
        {"urlApplication", S::urlApplication()},
        {"boolean", S::boolean()},
        {"text", S::text()},
        {"textList", S::textList()},
        {"typedString", S::typedString()},
        {"hotKey", S::hotKey()},
        {"shortcutsAppShortcut", S::shortcutsAppShortcut()},
        {"screen", S::screen()},
        {"filePath", S::filePath()},
        {"fileOrFolderPath", S::fileOrFolderPath()},
        {"folderPath", S::folderPath()},
        {"imageFilePath", S::imageFilePath()},
        {"appleScript", S::appleScript()},
        {"shellScript", S::shellScript()},
        {"captureTarget", S::captureTarget()},
        {"number", S::number()},
        {"points", S::points()},
        {"processIdentifier", S::processIdentifier()},
        {"coordinate", S::coordinate()},
        {"count", S::count()},
        {"compactCount", S::compactCount()},
        {"positiveCount", S::positiveCount()},
        {"percentage", S::percentage()},
        {"seconds", S::seconds()},
        {"date", S::date()},
        {"dateTime", S::dateTime()},
        {"time", S::time()},
        {"scheduleTime", S::scheduleTime()},
        {"scheduleStartTime", S::scheduleStartTime()},
        {"scheduleEndTime", S::scheduleEndTime()},
        {"weekdays", S::weekdays()},
        {"monthDays", S::monthDays()},
        {"yearlyDates", S::yearlyDates()},
        {"weekdaySet", S::weekdaySet()},
        {"monthSet", S::monthSet()},
        {"colorFormat", S::colorFormat()},
        {"imageResizeMode", S::imageResizeMode()},
        {"imageFormat", S::imageFormat()},
        {"caseMatching", S::caseMatching()},
        {"scheduleFrequency", S::scheduleFrequency()},
        {"intervalUnit", S::intervalUnit()},
        {"durationUnit", S::durationUnit()},
        {"appearance", S::appearance()},
        {"contentKind", S::contentKind()},
        {"textTransform", S::textTransform()},
        {"language", S::language()},
        {"folderChange", S::folderChange()},
        {"itemKind", S::itemKind()},
        {"networkConnectionState", S::networkConnectionState()},
        {"networkInterfaceKind", S::networkInterfaceKind()},
        {"bluetoothConnectionState", S::bluetoothConnectionState()},
        {"powerSource", S::powerSource()},
        {"chargingState", S::chargingState()},
        {"onOff", S::onOff()},
        {"batteryLevelOperator", S::batteryLevelOperator()},
        {"windowTarget", S::windowTarget()},
        {"window", S::window()},
        {"windowPosition", S::windowPosition()},
        {"windowSize", S::windowSize()},
        {"fileResource", S::fileResource()},
        {"folderResource", S::folderResource()},
        {"fileOrFolderResource", S::fileOrFolderResource()},
        {"openApplication", S::openApplication()},
        {"imageSource", S::imageSource()},
        {"audioOutputDevice", S::audioOutputDevice()},
        {"imageResize", S::imageResize()},
        {"imageConversion", S::imageConversion()},
        {"regionPosition", S::regionPosition()},
        {"regionSize", S::regionSize()},
        {"pointTarget", S::pointTarget()},
        {"keyboardInputSequence", S::keyboardInputSequence()},
        {"stringComposition", S::stringComposition()},
        {"batteryLevelCondition", S::batteryLevelCondition()},
    };
}

const RuleValueField& fieldNamed(const RuleValueSchema& schema, const char* id) {
    for (const RuleValueField& field : *schema.fields) {
        if (field.id == QLatin1String(id)) {
            return field;
        }
    }
    throw std::runtime_error(id);
}

} // namespace

TEST(BuiltInValueSchemasTest, OnlyTheTwoDocumentedPairsAreEqual) {
    const std::vector<Named> all = builtIns();
    const std::set<std::pair<std::string, std::string>> equalPairs{
        {"coordinate", "count"}, {"networkConnectionState", "bluetoothConnectionState"}};
    for (std::size_t i = 0; i < all.size(); ++i) {
        for (std::size_t j = i + 1; j < all.size(); ++j) {
            const bool expected = equalPairs.count({all[i].name, all[j].name}) > 0;
            EXPECT_EQ(all[i].schema == all[j].schema, expected) << all[i].name << " vs " << all[j].name;
        }
    }
}

TEST(BuiltInValueSchemasTest, AccessorsReturnOneSharedValueThatRoundTripsThroughJson) {
    for (const Named& named : builtIns()) {
        EXPECT_EQ(RuleValueSchema::fromJson(named.schema.toJson()), named.schema) << named.name;
    }
    EXPECT_EQ(&S::windowTarget(), &S::windowTarget());
    EXPECT_EQ(&S::text(), &S::text());
}

TEST(BuiltInValueSchemasTest, PlainSchemasEqualTheirTypeDefaultsAndDedicatedOnesDoNot) {
    EXPECT_EQ(S::application(), S(RuleValueType::application));
    EXPECT_EQ(S::text(), S(RuleValueType::string));
    EXPECT_EQ(S::boolean(), S(RuleValueType::boolean));
    EXPECT_EQ(S::number(), S(RuleValueType::number));
    EXPECT_EQ(S::textList(), S(RuleValueType::stringList));
    EXPECT_EQ(S::date(), S(RuleValueType::date));
    EXPECT_EQ(S::time(), S(RuleValueType::time));
    EXPECT_NE(S::dateTime(), S(RuleValueType::date));
    EXPECT_NE(S::weekdays(), S(RuleValueType::string));
    EXPECT_NE(S::filePath(), S(RuleValueType::string));
}

TEST(BuiltInValueSchemasTest, NumberSchemasTestTheirRanges) {
    const struct {
        const RuleValueSchema& schema;
        double value;
        bool accepted;
    } cases[] = {
        {S::percentage(), 0, true},      {S::percentage(), 55, true},      {S::percentage(), 100, true},
        {S::percentage(), 100.5, false}, {S::percentage(), 101, false},    {S::percentage(), -1, false},
        {S::positiveCount(), 0, false},  {S::positiveCount(), 2.5, false}, {S::positiveCount(), 7, true},
        {S::seconds(), 0.25, true},      {S::seconds(), -0.25, false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.schema.range.has_value());
        EXPECT_EQ(c.schema.range->accepts(c.value), c.accepted) << c.value;
    }
    const RuleValueSchema& resize = S::imageResize();
    const RuleValueRange width = *fieldNamed(resize, "maximumWidth").schema.range;
    EXPECT_TRUE(width.accepts(1) && width.accepts(32768));
    EXPECT_FALSE(width.accepts(0) || width.accepts(32769) || width.accepts(1.5));
    const RuleValueRange scale = *fieldNamed(resize, "scale").schema.range;
    EXPECT_TRUE(scale.accepts(1000));
    EXPECT_FALSE(scale.accepts(1001));
    EXPECT_EQ(fieldNamed(resize, "maximumWidth").defaultValue, RuleComponentValue::number(1920));
}

TEST(BuiltInValueSchemasTest, InputSourceOptionsAreTheSortedSourcesOrNone) {
    const S none = S::inputSource(nullptr);
    EXPECT_TRUE(none.options.isEmpty());
    EXPECT_EQ(none.operators, S::text().operators);
    EXPECT_EQ(none.display, RuleValueDisplay::compactMenu);

    const SimulatedInputSources empty;
    EXPECT_EQ(S::inputSource(&empty), none);

    const SimulatedInputSources sources({{"xkb:us::eng", "English (US)"},
                                         {"ibus:pinyin", "chinese pinyin"},
                                         {"xkb:de::ger", "German"},
                                         {"layout10", "Layout 10"},
                                         {"layout9", "Layout 9"},
                                         {"unnamed", ""}});
    const S schema = S::inputSource(&sources);
    QStringList keys;
    for (const RuleValueOption& option : schema.options) {
        keys.append(option.key);
        EXPECT_EQ(option.sentenceTitle, option.title);
        EXPECT_FALSE(option.description.has_value());
    }
    EXPECT_EQ(keys, (QStringList{"ibus:pinyin", "xkb:us::eng", "xkb:de::ger", "layout9", "layout10"}));
    EXPECT_EQ(schema.operators, (QList<Op>{Op::equals, Op::notEquals}));
    EXPECT_EQ(schema.display, RuleValueDisplay::compactMenu);
}

TEST(BuiltInValueSchemasTest, StructuredSchemasHaveTheirMembers) {
    const RuleValueSchema& target = S::windowTarget();
    const QJsonArray fields = target.toJson().value("fields").toArray();
    ASSERT_EQ(fields.size(), 7);
    const QJsonObject source = fields.at(0).toObject();
    EXPECT_EQ(source.value("id").toString(), "source");
    EXPECT_EQ(source.value("schema").toObject().value("options").toArray().size(), 3);
    EXPECT_EQ(source.value("defaultValue").toObject(),
              (QJsonObject{{"type", "string"}, {"value", "specific-app"}}));
    EXPECT_EQ(fieldNamed(target, "scope").schema.options.first().sentenceTitle, "last used window");

    EXPECT_EQ(S::fileResource(), S::makeFileResource("File", S::filePath()));
    EXPECT_EQ(S::fileOrFolderResource(), S::makeFileResource("File or Folder", S::fileOrFolderPath()));

    S single = S::textOrVariableSource(RuleValueCardinality::single);
    const S multiple = S::textOrVariableSource(RuleValueCardinality::multiple);
    EXPECT_NE(single, multiple);
    single.cardinality = RuleValueCardinality::multiple;
    EXPECT_EQ(single, multiple);
    EXPECT_EQ(S::stringComposition().fields, multiple.fields);
    EXPECT_EQ(S::stringComposition().display, RuleValueDisplay::stringComposition);
    EXPECT_EQ(multiple.display, RuleValueDisplay::textComposition);

    EXPECT_TRUE(fieldNamed(S::regionPosition(), "x").schema.isNullable);
    EXPECT_FALSE(fieldNamed(S::pointTarget(), "x").schema.isNullable);
    EXPECT_EQ(fieldNamed(S::batteryLevelCondition(), "value").schema, S::percentage());
}

namespace {

class BatteryLevelTitlesTest : public ::testing::Test {
protected:
    test::ScopedStringTables tables{
        {"zh-Hans/RuleCopy.json", R"({"battery-level.operator.fallsBelow.sentence": "低于"})"}};
    MemorySettings& settings = tables.settings;
};

} // namespace

// Builds the schema with Chinese chosen, switches to English and checks that nothing moved.
[[noreturn]] void checkBatteryTitlesInAFreshProcess(MemorySettings& settings) {
    settings.setValue("appLanguage", "zh-Hans");
    const RuleValueSchema& first = S::batteryLevelOperator();
    QStringList titles;
    for (const RuleValueOption& option : first.options) {
        titles.append(option.title);
    }
    settings.setValue("appLanguage", "en");
    const QStringList expected{"Changes", QString::fromUtf8("低于"), "Falls to or below",
                               "Reaches", "Rises to or above",       "Rises above"};
    const bool ok = titles == expected && S::batteryLevelOperator() == first && first.operators.isEmpty() &&
                    fieldNamed(S::batteryLevelCondition(), "operator").schema == first;
    fprintf(stderr, "titles: %s\n", qPrintable(titles.join(" | ")));
    std::exit(ok ? 0 : 1);
}

TEST_F(BatteryLevelTitlesTest, TitlesAreCapitalisedPhrasesFixedAtTheFirstBuild) {
    // The schema is built once per process; a re-executed child shows the first build.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(checkBatteryTitlesInAFreshProcess(settings), ::testing::ExitedWithCode(0), "titles: ");
}

namespace {

void collectOptions(const RuleValueSchema& schema, QList<RuleValueOption>& options) {
    options.append(schema.options);
    if (schema.fields) {
        for (const RuleValueField& field : *schema.fields) {
            collectOptions(field.schema, options);
        }
    }
}

} // namespace

TEST(BuiltInValueSchemasTest, TheChineseTablesTranslateEveryWordedOption) {
    installLocalizationSettings(nullptr);
    QList<RuleValueOption> options;
    for (const Named& named : builtIns()) {
        collectOptions(named.schema, options);
    }
    for (const RuleValueOption& option : options) {
        // Acronyms and names with inner capitals ("PNG", "Wi-Fi") read the same in Chinese.
        if (sentenceCased(option.title) == option.title) {
            continue;
        }
        const QString batteryKey = QStringLiteral("battery-level.operator.%1.sentence").arg(option.key);
        const QString titleKey = QStringLiteral("option.%1.title").arg(option.key);
        const bool translated =
            localizedAppStringIn(AppLanguage::SimplifiedChinese, titleKey, "") != titleKey ||
            localizedAppStringIn(AppLanguage::SimplifiedChinese, batteryKey, "") != batteryKey;
        EXPECT_TRUE(translated) << option.key.toStdString();
    }
    EXPECT_EQ(S::boolean().displayText(RuleComponentValue::boolean(true), ""), "on");
}
