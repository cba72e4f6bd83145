#include "model/presentation/condition_phrases.h"
#include "model/qt_printers.h"
#include "model/rule_document_fixtures.h"
#include "support/string_tables_fixture.h"

#include <gtest/gtest.h>

using namespace mivo;
using namespace Qt::StringLiterals;

TEST(ConditionPhrasesTest, SubjectsFromTitles) {
    const struct {
        const char* title;
        const char* subject;
    } cases[] = {
        {"  Is Weekend ", "It"},
        {"Clipboard Text", "The clipboard Text"},
        {"   ", "The value"},
        {"FRONTMOST BUNDLE ID", "The frontmost application's Bundle ID"},
        {"Current VPN Status", "A VPN connection"},
        {"Événement", "The événement"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(conditionSubjectFromTitle(QString::fromUtf8(c.title)), QString::fromUtf8(c.subject))
            << c.title;
    }
}

TEST(ConditionPhrasesTest, LocalizedSubjectsAndSources) {
    test::ScopedStringTables tables{{"en/RuleCopy.json", "{}"}, {"zh-Hans/RuleCopy.json", R"({
        "variable.common.x.subject": "某物",
        "variable.source.trigger": "由 {producer} 触发器提供",
        "variable.source.action": "来自 {other}"
    })"}};
    EXPECT_EQ(localizedVariableSubject(u" Thing "_s, u"common.x"_s, std::nullopt), u"The thing"_s);
    EXPECT_EQ(localizedVariableSubject(u"Thing"_s, std::nullopt, u"Its subject"_s), u"Its subject"_s);
    EXPECT_EQ(localizedVariableSource(true, u"Timer"_s), u"provided by the Timer trigger"_s);
    tables.useChinese();
    EXPECT_EQ(localizedVariableSubject(u"Thing"_s, u"common.x"_s, std::nullopt), u"某物"_s);
    EXPECT_EQ(localizedVariableSubject(u"Thing"_s, QString(), std::nullopt), u"The thing"_s);
    EXPECT_EQ(localizedVariableSource(true, u"Timer"_s), u"由 Timer 触发器提供"_s);
    EXPECT_EQ(localizedVariableSource(false, u"Copy"_s), u"from Copy"_s); // placeholders differ
}

TEST(ConditionPhrasesTest, StrippingCurrentPrefix) {
    EXPECT_EQ(strippingCurrentPrefix(u"Current Volume"_s, RuleValueSchema::number()), u"Volume"_s);
    EXPECT_EQ(strippingCurrentPrefix(u"current volume"_s, RuleValueSchema::number()), u"current volume"_s);
    EXPECT_EQ(strippingCurrentPrefix(u"Current Volume"_s, RuleValueSchema::boolean()), std::nullopt);
    EXPECT_EQ(strippingCurrentPrefix(u" \n"_s, RuleValueSchema::text()), std::nullopt);
}

TEST(ConditionPhrasesTest, BooleanPhrasesByVariable) {
    const struct {
        std::optional<QString> key;
        bool state;
        const char* phrase;
    } cases[] = {
        {std::nullopt, true, "true"},
        {u"common.weekend-or-weekday"_s, false, "a weekday"},
        {u"common.low-power-mode"_s, true, "on"},
        {u"trigger.example.isConnected"_s, false, "not connected"},
        {u"trigger.system.charging-state-changed.isCharged"_s, true, "fully charged"},
        {u"action.example.isConnected"_s, true, "true"},
        {u"common.example"_s, true, "true"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(booleanConditionPhrase(c.key, c.state), QString::fromUtf8(c.phrase)) << c.phrase;
    }
    EXPECT_EQ(conditionPhraseKey(RuleValueOperator::isFalse, u"trigger.example.isConnected"_s, nullptr),
              u"condition.boolean.trigger.example.isConnected.false"_s);
    EXPECT_EQ(conditionPhraseKey(RuleValueOperator::isTrue, std::nullopt, nullptr),
              u"condition.boolean.default.true"_s);
}

TEST(ConditionPhrasesTest, OperatorPhrasesFollowDatesAndTimes) {
    const RuleValueSchema& date = RuleValueSchema::date();
    const RuleValueSchema& text = RuleValueSchema::text();
    const struct {
        std::optional<RuleValueOperator> op;
        const RuleValueSchema* schema;
        const char* key;
        const char* phrase;
    } cases[] = {
        {RuleValueOperator::lessThan, &date, "condition.operator.lessThan.date-time", "before"},
        {RuleValueOperator::lessThan, nullptr, "condition.operator.lessThan", "less than"},
        {RuleValueOperator::notEquals, &RuleValueSchema::time(), "condition.operator.notEquals.date-time",
         "is not"},
        {RuleValueOperator::contains, &date, "condition.operator.contains.date-time", "contains"},
        {RuleValueOperator::isApplication, &text, "condition.operator.is", "is"},
        {RuleValueOperator::matchesRegex, &text, "condition.operator.matchesRegex", "matches"},
        {RuleValueOperator::exists, nullptr, "condition.operator.exists", "present"},
        {RuleValueOperator::isAnyOf, nullptr, "condition.operator.isAnyOf", "is"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(conditionPhraseKey(*c.op, u"common.x"_s, c.schema), QString::fromUtf8(c.key));
        EXPECT_EQ(localizedPhrase(c.op, u"common.x"_s, c.schema), QString::fromUtf8(c.phrase)) << c.key;
    }
    EXPECT_EQ(localizedPhrase(std::nullopt, std::nullopt, nullptr), u"Choose a condition option"_s);
    EXPECT_EQ(localizedPhrase(RuleValueOperator::isTrue, u"common.vpn-is-active"_s, nullptr), u"active"_s);
}

TEST(ConditionPhrasesTest, TitleCasing) {
    EXPECT_EQ(titleCased(u"when the app is in focus"_s), u"When the App Is in Focus"_s);
    EXPECT_EQ(titleCased(u"the end"_s), u"The End"_s);
    EXPECT_EQ(titleCased(u"a  b"_s), u"A  B"_s);
    EXPECT_EQ(titleCased(u"copy OF file"_s), u"Copy OF File"_s);
    EXPECT_EQ(titleCased(QString()), QString());
}

TEST(ConditionPhrasesTest, UnavailableVariables) {
    using Source = RuleVariableReference::Source;
    const RuleVariableReference fromTrigger{Source::trigger, test::uuid(1), test::uuid(2),
                                            u"trigger.system.login.username"_s};
    const RuleVariableReference fromCommon{Source::common, std::nullopt, std::nullopt, u"common.unknown"_s};
    EXPECT_EQ(unavailableVariableInlineSummary(fromTrigger),
              u"Invalid Variable **Username** from a deleted trigger."_s);
    EXPECT_EQ(unavailableVariableInlineSummary(fromCommon),
              u"Invalid Variable **common.unknown** from a deleted action."_s);
    EXPECT_EQ(unavailableVariableIncompleteMessage(fromTrigger),
              u"Choose another variable or remove “Username”."_s);
}
