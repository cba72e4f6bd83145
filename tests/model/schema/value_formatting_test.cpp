#include "model/configurations/window_target_options.h"
#include "model/pinned_locale.h"
#include "model/qt_printers.h"
#include "model/schema/value_formatting.h"
#include "platform/sim/memory_settings.h"
#include "shared/localization.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace mivo;

namespace {

using Value = RuleComponentValue;

// 2024-03-05 14:35:20.500 in Berlin (UTC+1).
const QDateTime kInstant(QDate(2024, 3, 5), QTime(13, 35, 20, 500), Qt::UTC);

class ValueFormattingTest : public PinnedLocaleTest {
protected:
    void SetUp() override {
        PinnedLocaleTest::SetUp();
        installLocalizationSettings(nullptr);
    }
};

const RuleValueSchema& windowTargetSource() { return RuleValueSchema::windowTarget().fields->first().schema; }

QString withPlainSpaces(QString text) {
    // Current CLDR data puts a narrow no-break space before "PM".
    return text.replace(QChar(0x202F), u' ');
}

} // namespace

TEST_F(ValueFormattingTest, DisplayTextFollowsTheValueCase) {
    const RuleValueSchema& text = RuleValueSchema::text();
    const RuleValueSchema& frequency = RuleValueSchema::scheduleFrequency();
    const struct {
        Value value;
        const RuleValueSchema& schema;
        const char* expected;
    } cases[] = {
        {Value::string("   "), text, "fallback"},
        {Value::string(" weekly\n"), frequency, "weekly"},
        {Value::string("specific-app"), windowTargetSource(), "the specified application"},
        {Value::stringList({"specific-app"}), windowTargetSource(), "specific-app"},
        {Value::stringList({"a", "  ", " b"}), text, "a, b"},
        {Value::stringList({" "}), text, "fallback"},
        {Value::boolean(true), RuleValueSchema::boolean(), "on"},
        {Value::boolean(false), RuleValueSchema::boolean(), "off"},
        {Value::number(2.0), RuleValueSchema::number(), "2"},
        {Value::number(0.12345), RuleValueSchema::number(), "0.123"},
        {Value::number(1234.5678), RuleValueSchema::number(), "1,234.568"},
        {Value::integer(-7), RuleValueSchema::number(), "-7"},
        {Value::integer(1234567), RuleValueSchema::number(), "1234567"},
        {Value::application({QStringLiteral(" "), std::nullopt, QStringLiteral("/Applications/Safari.app")}),
         RuleValueSchema::application(), "Safari"},
        {Value::dictionary({{"a", Value::integer(1)}}), text, "fallback"},
        {Value::array({}), text, "fallback"},
        {Value::null(), text, "fallback"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.schema.displayText(c.value, "fallback"), QString::fromUtf8(c.expected)) << c.expected;
    }
}

TEST_F(ValueFormattingTest, NumbersAndDatesFollowTheCurrentLocaleAndZone) {
    EXPECT_EQ(withPlainSpaces(RuleValueSchema::time().displayText(Value::date(kInstant), "")), "2:35:20 PM");
    EXPECT_EQ(withPlainSpaces(RuleValueSchema::time().displayText(Value::time(kInstant), "")), "2:35:20 PM");
    EXPECT_EQ(RuleValueSchema::date().displayText(Value::date(kInstant), ""), "Mar 5, 2024");
    EXPECT_EQ(withPlainSpaces(formatDateValue(kInstant, RuleValueDisplay::dateTimePicker)),
              "Mar 5, 2024, 2:35:20 PM");
    EXPECT_EQ(formatDateValue(kInstant, RuleValueDisplay::scheduleDateTime), "Mar 5, 2024");

    // Read at each call: a change of locale or zone applies to the next text.
    pin("de_DE", "America/New_York");
    EXPECT_EQ(RuleValueSchema::number().displayText(Value::number(1234.5678), ""), "1.234,568");
    EXPECT_EQ(formatDateValue(kInstant, RuleValueDisplay::timePicker), "08:35:20");
    pin("zh_CN", "Asia/Shanghai");
    EXPECT_EQ(formatDateValue(kInstant, RuleValueDisplay::datePicker), QString::fromUtf8("2024年3月5日"));

    // Each alone: the zone under the same locale, the locale under the same zone.
    pin("en_US", "Europe/Berlin");
    EXPECT_EQ(withPlainSpaces(formatDateValue(kInstant, RuleValueDisplay::timePicker)), "2:35:20 PM");
    pin("en_US", "America/New_York");
    EXPECT_EQ(withPlainSpaces(formatDateValue(kInstant, RuleValueDisplay::timePicker)), "8:35:20 AM");
    pin("de_DE", "America/New_York");
    EXPECT_EQ(formatDateValue(kInstant, RuleValueDisplay::timePicker), "08:35:20");
    // Each digit count keeps to its own.
    EXPECT_EQ(localeNumberText(1234.5678, 1), "1.234,6");
    EXPECT_EQ(localeNumberText(1234.5678, 3), "1.234,568");
    EXPECT_EQ(localeNumberText(1234.5678, 1), "1.234,6");
}

TEST_F(ValueFormattingTest, TextsComeFromTheChosenLanguage) {
    MemorySettings settings;
    settings.setValue("appLanguage", "zh-Hans");
    installLocalizationSettings(&settings);
    EXPECT_EQ(RuleValueSchema::boolean().displayText(Value::boolean(true), ""), QString::fromUtf8("开"));
    EXPECT_EQ(windowTargetSource().displayText(Value::string("specific-app"), ""),
              QString::fromUtf8("指定的应用"));
    EXPECT_EQ(windowTargetSource().displayText(Value::string("all-applications"), ""),
              QString::fromUtf8("所有应用"));
    EXPECT_EQ(RuleValueSchema::colorFormat().displayText(Value::string("hex"), ""), "HEX");
    installLocalizationSettings(nullptr);
}

TEST(SentenceWordsTest, ClosingPunctuationAttachesToTheWordBefore) {
    EXPECT_EQ(sentenceWords("Wait 5 seconds ."), (QStringList{"Wait", "5", "seconds."}));
    EXPECT_EQ(sentenceWords(QString::fromUtf8("a , b ！\n c")),
              (QStringList{"a,", QString::fromUtf8("b！"), "c"}));
    EXPECT_EQ(sentenceWords(QString::fromUtf8("等待 。")), QStringList{QString::fromUtf8("等待。")});
    EXPECT_EQ(sentenceWords(". start"), (QStringList{".", "start"}));
    EXPECT_EQ(sentenceWords(" \t\n "), QStringList{});
    EXPECT_EQ(sentenceWords(QString::fromUtf8("50 % (x) ”")),
              (QStringList{"50%", QString::fromUtf8("(x)”")}));

    EXPECT_FALSE(isAttachedPunctuation(""));
    EXPECT_FALSE(isAttachedPunctuation(".a"));
    EXPECT_TRUE(isAttachedPunctuation(QString::fromUtf8("。")));
    EXPECT_TRUE(isAttachedPunctuation("?!"));
    EXPECT_FALSE(isAttachedPunctuation("("));
}

TEST(DisplayPathTextTest, ShortensToTheLastTwoComponents) {
    const QString home = QDir::homePath();
    const struct {
        QString path;
        QString expected;
    } cases[] = {
        {"   ", "fallback"},
        {"/", "/"},
        {"/Applications", "/Applications"},
        {"/usr/bin", "/usr/bin"},
        {"/usr/local/bin", QString::fromUtf8("…/local/bin")},
        {" ~/Documents/Work/report.txt ", QString::fromUtf8("…/Work/report.txt")},
        {"notes/today.txt", "notes/today.txt"},
        {"~mivo-no-such-user", "~mivo-no-such-user"}, // an unknown user stays as written
    };
    for (const auto& c : cases) {
        EXPECT_EQ(displayPathText(c.path, "fallback"), c.expected) << c.path.toStdString();
    }
    EXPECT_TRUE(displayPathText("~", "").endsWith(home.section(u'/', -1)));
}

TEST(ApplicationDisplayNameTest, PrefersNameThenFileNameThenIdentifier) {
    using Ref = RuleApplicationReference;
    const struct {
        Ref reference;
        const char* expected;
    } cases[] = {
        {{QStringLiteral(" Terminal "), QStringLiteral("org.gnome.Terminal"), std::nullopt}, "Terminal"},
        {{QStringLiteral(""), std::nullopt,
          QStringLiteral("/usr/share/applications/org.gnome.Terminal.desktop")},
         "org.gnome.Terminal"},
        {{std::nullopt, QStringLiteral("org.gnome.Terminal"), QStringLiteral("/")}, "org.gnome.Terminal"},
        {{std::nullopt, std::nullopt, QStringLiteral("/opt/app/.hidden")}, ".hidden"},
        {{QStringLiteral(" "), QStringLiteral(" "), std::nullopt}, "fallback"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(applicationDisplayName(c.reference, "fallback"), QString::fromUtf8(c.expected))
            << c.expected;
    }
}

TEST(ScreenAndRegionTitlesTest, UseKnownTitlesAndFallBackToPlainWords) {
    RuleValueDisplayContext context;
    context.screenTitlesByIdentifier.insert("HDMI-1", "Studio Display");
    EXPECT_EQ(context.screenTitle(Value::string("HDMI-1")), "Studio Display");
    EXPECT_EQ(context.screenTitle(Value::string("DP-2")), "Screen");
    EXPECT_EQ(RuleValueDisplayContext::empty().screenTitle(Value::integer(1)), "Screen");

    const struct {
        Value value;
        const char* expected;
    } cases[] = {
        {Value::dictionary({{"widthSource", Value::string("halfScreen")}, {"height", Value::number(300.5)}}),
         "Half Screen Width × 300.5"},
        {Value::dictionary({{"widthSource", Value::string("screen")},
                            {"heightSource", Value::string("custom")},
                            {"height", Value::integer(600)}}),
         "Screen Width × 600"},
        {Value::dictionary({{"width", Value::number(800)}, {"height", Value::number(2.25)}}), "800 × 2.2"},
        {Value::dictionary({{"height", Value::number(300)}}), "Size"},
        {Value::dictionary({{"width", Value::string("800")}, {"height", Value::number(300)}}), "Size"},
        {Value::string("800x600"), "Size"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(regionSizeTitle(c.value), QString::fromUtf8(c.expected)) << c.expected;
    }

    EXPECT_EQ(ruleWindowPositionPresetFromComponentValue({{"preset", Value::string("top-half")}}),
              RuleWindowPositionPreset::topHalf);
    EXPECT_EQ(ruleWindowPositionPresetFromComponentValue({{"preset", Value::string("Top-Half")}}),
              std::nullopt);
    EXPECT_EQ(ruleWindowPositionPresetFromComponentValue({{"preset", Value::integer(1)}}), std::nullopt);
    EXPECT_EQ(ruleWindowPositionPresetFromComponentValue({}), std::nullopt);
}

TEST(OptionsWithAnyChoiceTest, PutsOneAnyChoiceInFrontAndDropsOperatorsAndFields) {
    const RuleValueSchema& appearance = RuleValueSchema::appearance();
    const RuleValueSchema result = optionsWithAnyChoice("any appearance", {"dark"}, std::nullopt, appearance);
    ASSERT_EQ(result.options.size(), 2);
    EXPECT_EQ(result.options[0],
              (RuleValueOption{"any", "Any", std::nullopt, QStringLiteral("any appearance")}));
    EXPECT_EQ(result.options[1].key, "light");
    EXPECT_TRUE(result.operators.isEmpty());
    EXPECT_FALSE(result.fields.has_value());
    EXPECT_EQ(result.display, RuleValueDisplay::menu);
    EXPECT_EQ(result.valueType, RuleValueType::string);

    RuleValueSchema withAny(
        RuleValueSchema::Init{.valueType = RuleValueType::string,
                              .options = {{"x", "X", {}, {}}, {"any", "Anything", {}, {}}},
                              .isNullable = true});
    const RuleValueSchema kept = optionsWithAnyChoice("anything", {}, RuleValueDisplay::compactMenu, withAny);
    EXPECT_EQ(kept.options, withAny.options);
    EXPECT_EQ(kept.display, RuleValueDisplay::compactMenu);
    EXPECT_TRUE(kept.isNullable);

    const RuleValueSchema replaced = optionsWithAnyChoice("anything", {"any"}, std::nullopt, withAny);
    ASSERT_EQ(replaced.options.size(), 2);
    EXPECT_EQ(replaced.options[0].title, "Any");
    EXPECT_EQ(replaced.options[1].key, "x");
}
