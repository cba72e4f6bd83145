#include "model/catalog/trigger_keys.h"
#include "model/conditions/rule_condition_expression.h"
#include "model/presentation/condition_summary.h"
#include "model/qt_printers.h"
#include "model/variable_test_catalog.h"
#include "platform/sim/memory_settings.h"
#include "shared/localization.h"

#include <gtest/gtest.h>

using namespace mivo;
using namespace Qt::StringLiterals;
using test::instance;
using test::withInstances;

namespace {

class ConditionSummaryTest : public ::testing::Test {
protected:
    test::VariableTestCatalog fixture;
    const RuleComponentCatalog& catalog = fixture.catalog;

    std::optional<QString> summaryOf(const RuleComponentInstance& condition, const RuleNode* root = nullptr,
                                     bool redacts = true) {
        return summaryText(condition, root, catalog, fixture.clock.now(), redacts);
    }
};

RuleComponentInstance commonCondition(const char* key, const char* op, const char* operand) {
    return instance(20, key,
                    QStringLiteral(R"({"variableSource": "common", "variableKey": "%1", "operator": "%2"%3})")
                        .arg(QString::fromLatin1(key), QString::fromLatin1(op),
                             operand ? u", \"operand\": "_s + QString::fromLatin1(operand) : QString())
                        .toUtf8()
                        .constData());
}

// Trigger node 1 (an app-launch trigger, and a second trigger when asked)
// └ condition node 2: the app name compared with "Mail"
RuleNode ruleWithTriggerCondition(bool twoTriggers) {
    RuleNode condition =
        withInstances(test::condition(2), {instance(20, "trigger.application-window.app-launch.appName",
                                                    R"({"variableSource": "trigger",
                         "variableKey": "trigger.application-window.app-launch.appName",
                         "producerNodeID": "00000000-0000-0000-0000-000000000001",
                         "producerInstanceID": "00000000-0000-0000-0000-000000000010",
                         "operator": "equals", "operand": "Mail"})")});
    std::vector<RuleComponentInstance> triggers{instance(10, TriggerKeys::appLaunch.data())};
    if (twoTriggers) {
        triggers.push_back(instance(11, TriggerKeys::inputHotKeyPressed.data()));
    }
    return withInstances(test::trigger(1, {condition}), triggers);
}

} // namespace

TEST_F(ConditionSummaryTest, ACommonConditionReadsAsOneSentence) {
    struct Case {
        RuleComponentInstance condition;
        bool redacts;
        QString expected;
    };
    const std::vector<Case> cases{
        {commonCondition("common.battery-level", "lessThan", "20"), true,
         u"The battery level is less than 20"_s},
        {commonCondition("common.battery-level", "greaterThanOrEqual", "80"), true,
         u"The battery level is greater than or equal to 80"_s},
        // Typed text is user content: the log hides it, the flag decides.
        {commonCondition("common.clipboard-text", "contains", R"("secret")"), true,
         u"The clipboard text contains Redacted"_s},
        {commonCondition("common.clipboard-text", "contains", R"("secret")"), false,
         u"The clipboard text contains secret"_s},
        // No operand for an emptiness test, and none is shown.
        {commonCondition("common.clipboard-text", "isEmpty", nullptr), true,
         u"The clipboard text is empty"_s},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(summaryOf(c.condition, nullptr, c.redacts), c.expected) << c.expected.toStdString();
    }
}

TEST_F(ConditionSummaryTest, NoTextWithoutAReadableConditionOrItsVariable) {
    // The values name an existing variable, but not the one the instance is keyed by.
    RuleComponentInstance mismatched = commonCondition("common.battery-level", "lessThan", "20");
    mismatched.key = RuleComponentKey(u"common.clipboard-text"_s);
    EXPECT_EQ(summaryOf(mismatched), std::nullopt);
    EXPECT_EQ(summaryOf(commonCondition("common.battery-level", "sounds-like", "20")), std::nullopt);
    EXPECT_EQ(summaryOf(commonCondition("common.no-such-variable", "equals", "1")), std::nullopt);

    // A trigger output needs its rule to be found in.
    const RuleNode root = ruleWithTriggerCondition(false);
    const RuleComponentInstance& onTrigger = root.children[0].instances[0];
    EXPECT_EQ(summaryOf(onTrigger, nullptr), std::nullopt);
    const std::optional<QString> found = summaryOf(onTrigger, &root, false);
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->endsWith(u"Mail"_s)) << found->toStdString();
    EXPECT_TRUE(found->contains(u"from Application Launched"_s)) << found->toStdString();
}

TEST(ObservedSummaryTest, ShowsTheValueWithItsUnitOrCountsWhatItCannotShow) {
    const RuleValueSchema& percentage = RuleValueSchema::percentage();
    const RuleValueSchema& text = RuleValueSchema::text();
    struct Case {
        RuleComponentValue value;
        const RuleValueSchema* schema;
        bool redacts;
        QString expected;
    };
    const std::vector<Case> cases{
        {RuleComponentValue::integer(50), &percentage, true, u"50%"_s},
        {RuleComponentValue::number(12.5), &percentage, true, u"12.5%"_s},
        // Without a schema the value is shown as text, and no unit is added.
        {RuleComponentValue::integer(50), nullptr, true, u"50"_s},
        {RuleComponentValue::dictionary({}), &percentage, true, u"0 fields"_s},
        {RuleComponentValue::dictionary(
             {{u"a"_s, RuleComponentValue::integer(1)}, {u"b"_s, RuleComponentValue::integer(2)}}),
         nullptr, true, u"2 fields"_s},
        {RuleComponentValue::array({RuleComponentValue::integer(1), RuleComponentValue::string(u"x"_s),
                                    RuleComponentValue::null()}),
         &text, true, u"3 items"_s},
        {RuleComponentValue::string(u"hunter2"_s), &text, true, u"Redacted"_s},
        {RuleComponentValue::string(u"hunter2"_s), &text, false, u"hunter2"_s},
        // A text is never followed by a unit, even under a schema that has one.
        {RuleComponentValue::string(u"high"_s), &percentage, false, u"high"_s},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(observedSummary(c.value, c.schema, c.redacts), c.expected) << c.expected.toStdString();
    }
}

TEST(ObservedSummaryTest, CountsAreTranslated) {
    MemorySettings settings;
    settings.setValue(u"appLanguage"_s, u"zh-Hans"_s);
    installLocalizationSettings(&settings);
    EXPECT_EQ(observedSummary(RuleComponentValue::dictionary({}), nullptr, true), u"0 个字段"_s);
    EXPECT_EQ(observedSummary(RuleComponentValue::array({RuleComponentValue::null()}), nullptr, true),
              u"1 项"_s);
    installLocalizationSettings(nullptr);
}

TEST_F(ConditionSummaryTest, TheSentenceFollowsTheLanguage) {
    MemorySettings settings;
    settings.setValue(u"appLanguage"_s, u"zh-Hans"_s);
    installLocalizationSettings(&settings);
    EXPECT_EQ(summaryOf(commonCondition("common.battery-level", "lessThan", "20")), u"电池电量 为 小于 20"_s);
    EXPECT_EQ(summaryOf(commonCondition("common.clipboard-text", "isEmpty", nullptr)), u"剪贴板文本 为空"_s);
    installLocalizationSettings(nullptr);
}
