#include "engine/execution/rule_log_items.h"
#include "model/catalog/rule_component_catalog.h"
#include "model/catalog/trigger_keys.h"
#include "model/conditions/rule_condition_expression.h"
#include "model/configurations/rule_text_composition.h"
#include "platform/sim/simulated_clock.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

using Value = RuleLoggerLoggedValue;

RuleComponentInstance instanceOf(const char* key, RuleComponentValue::Dictionary values = {}) {
    return RuleComponentInstance{QUuid::createUuid(), RuleComponentKey(QString::fromLatin1(key)),
                                 RuleComponentConfiguration{std::move(values)}};
}

RuleNode nodeOf(RuleNodeKind kind, std::vector<RuleComponentInstance> instances) {
    RuleNode node;
    node.id = QUuid::createUuid();
    node.kind = kind;
    node.title = QStringLiteral("Node");
    node.instances = std::move(instances);
    return node;
}

class RuleLogItemsTest : public ::testing::Test {
protected:
    SimulatedClock clock;
    RuleComponentCatalog catalog =
        RuleComponentCatalog::builtIn(clock, RuleCatalogContext{}, RulePlatformFeatures::all());

    RuleLoggerItem itemOf(const RuleNode& node, size_t position, RuleLoggerDetails details = {}) {
        AutomationRule rule;
        rule.ruleData = nodeOf(RuleNodeKind::trigger, {});
        rule.ruleData.children.push_back(node);
        return makeRuleLoggerItem(node, node.instances[position], qint64(position) + 1, rule,
                                  std::move(details), catalog, clock.now());
    }
};

TEST_F(RuleLogItemsTest, NamesItemsByTheirComponentOrVariable) {
    const RuleComponentInstance delay =
        *catalog.newInstance(RuleComponentKey(QStringLiteral("action.control.delay")));
    const RuleNode actions =
        nodeOf(RuleNodeKind::action,
               {instanceOf("component.unselected"), delay, instanceOf("action.nowhere.unknown"),
                *catalog.newInstance(RuleComponentKey(TriggerKeys::systemIdle))});
    const RuleLoggerDetails details{{QStringLiteral("itemStatus"), Value::string(QStringLiteral("running"))}};

    const RuleLoggerItem known = itemOf(actions, 1, details);
    EXPECT_EQ(known.kind, RuleLoggerItemKind::action);
    EXPECT_EQ(known.key, QStringLiteral("action.control.delay"));
    EXPECT_EQ(known.title, catalog.definition(delay.key)->title);
    ASSERT_TRUE(known.summary);
    EXPECT_FALSE(known.summary->isEmpty());
    EXPECT_EQ(known.index, 2);
    EXPECT_EQ(known.details, details);
    EXPECT_EQ(known.nodeID, actions.id);

    const RuleLoggerItem unknown = itemOf(actions, 2);
    EXPECT_EQ(unknown.title, QStringLiteral("action.nowhere.unknown"));
    EXPECT_EQ(unknown.summary, std::nullopt);

    // A trigger in an action node keeps its title but gets no sentence.
    const RuleLoggerItem misplaced = itemOf(actions, 3);
    EXPECT_FALSE(misplaced.title.isEmpty());
    EXPECT_NE(misplaced.title, TriggerKeys::systemIdle);
    EXPECT_EQ(misplaced.summary, std::nullopt);

    // A condition on an action output whose producer is gone is titled by the variable's key.
    RuleConditionExpression expression;
    expression.variable = {RuleVariableReference::Source::action, QUuid::createUuid(), QUuid::createUuid(),
                           QStringLiteral("action.write-to-file.file")};
    expression.comparisonOperator = RuleValueOperator::exists;
    const RuleNode conditions = nodeOf(
        RuleNodeKind::condition, {instanceOf("action.write-to-file.file", expression.configurationValues()),
                                  instanceOf("condition.without.reference")});
    EXPECT_EQ(itemOf(conditions, 0).title, QStringLiteral("action.write-to-file.file"));
    EXPECT_EQ(itemOf(conditions, 0).kind, RuleLoggerItemKind::condition);
    EXPECT_EQ(itemOf(conditions, 1).title, QStringLiteral("condition.without.reference"));
}

// A layout is a choice from the catalogue's list, not the user's content: the logged sentence
// names it.
TEST_F(RuleLogItemsTest, ALoggedSentenceNamesTheChosenLayout) {
    const RuleComponentKey key(QStringLiteral("action.window.show-window-switcher"));
    RuleComponentInstance horizontal = *catalog.newInstance(key);
    horizontal.configuration.values.insert_or_assign(
        QStringLiteral("layout"), RuleComponentValue::string(QStringLiteral("horizontal")));
    const RuleNode actions = nodeOf(RuleNodeKind::action, {*catalog.newInstance(key), horizontal});
    for (const auto& [position, layout] : {std::pair{size_t(0), QStringLiteral("vertical")},
                                           std::pair{size_t(1), QStringLiteral("horizontal")}}) {
        const std::optional<QString> summary = itemOf(actions, position).summary;
        ASSERT_TRUE(summary);
        EXPECT_TRUE(summary->startsWith(QStringLiteral("Show the window switcher in %1 layout").arg(layout)))
            << summary->toStdString();
    }
}

// A script run without arguments is not logged as one "with Argument".
TEST_F(RuleLogItemsTest, AScriptsSentenceNamesItsArgumentsOnlyWhenItHasSome) {
    RuleTextComposition inputs;
    inputs.fragments.push_back({RuleTextFragmentSource::customText, QStringLiteral("backup"), std::nullopt});
    const struct {
        const char* key;
        std::optional<RuleComponentValue> inputs;
        const char* summary;
    } cases[] = {
        {"action.run-shell-script", std::nullopt,
         "Run Shell Script using text script Redacted with timeout 30 seconds, and stop this flow if "
         "unsuccessful"},
        {"action.run-shell-script", inputs.componentValue(),
         "Run Shell Script using text script Redacted with Redacted, timeout 30 seconds, and stop this flow "
         "if unsuccessful"},
    };
    for (const auto& c : cases) {
        RuleComponentInstance script = *catalog.newInstance(RuleComponentKey(QString::fromLatin1(c.key)));
        if (c.inputs) {
            script.configuration.values.insert_or_assign(QStringLiteral("inputs"), *c.inputs);
        } else {
            script.configuration.values.erase(QStringLiteral("inputs"));
        }
        EXPECT_EQ(itemOf(nodeOf(RuleNodeKind::action, {script}), 0).summary, QString::fromLatin1(c.summary));
    }
}

TEST(LoggedActivity, HoldsExactlyThePhasesMembers) {
    EXPECT_EQ(loggedActivity(RuleExecutionActivityPhase::delaying(5, RuleExecutionDurationUnit::minutes)),
              Value::object({{QStringLiteral("phase"), Value::string(QStringLiteral("delaying"))},
                             {QStringLiteral("duration"), Value::number(5)},
                             {QStringLiteral("unit"), Value::string(QStringLiteral("minutes"))}}));
    EXPECT_EQ(loggedActivity(RuleExecutionActivityPhase::waitingUntil(QString())),
              Value::object({{QStringLiteral("phase"), Value::string(QStringLiteral("waiting_until"))},
                             {QStringLiteral("condition"), Value::string(QString())}}));
    EXPECT_EQ(loggedActivity(RuleExecutionActivityPhase::running()),
              Value::object({{QStringLiteral("phase"), Value::string(QStringLiteral("running"))}}));
}

} // namespace
} // namespace mivo
