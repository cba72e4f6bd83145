#include "condition_trace_steps.h"
#include "engine/conditions/rule_variable_condition_handler.h"
#include "engine/triggers/rule_trigger_subscription_key.h"
#include "model/catalog/action_output_variables.h"
#include "model/catalog/trigger_keys.h"
#include "platform/sim/simulated_clock.h"
#include "support/rule_node_builder.h"
#include "support/task_helpers.h"

#include <QLocale>
#include <gtest/gtest.h>
#include <map>

namespace mivo {
namespace {

using namespace Qt::StringLiterals;
using test::runTask;
using Source = RuleVariableReference::Source;
using Value = RuleComponentValue;

/// A rule of two idle triggers (5 and 10 seconds), an action node with an ask-for-input action,
/// below it a condition node holding the condition under test, and below that another
/// ask-for-input action.
struct ConditionRuleFixture {
    SimulatedClock clock;
    RuleComponentCatalog catalog =
        RuleComponentCatalog::builtIn(clock, RuleCatalogContext{}, RulePlatformFeatures::all());
    RuleComponentInstance firstTrigger = idleTrigger(5);
    RuleComponentInstance secondTrigger = idleTrigger(10);
    RuleComponentInstance producer{
        QUuid::createUuid(), RuleComponentKey(u"action.feedback.ask-for-input"_s), {}};
    QUuid triggerNodeID = QUuid::createUuid();
    QUuid actionNodeID = QUuid::createUuid();
    RuleComponentInstance below{
        QUuid::createUuid(), RuleComponentKey(u"action.feedback.ask-for-input"_s), {}};
    QUuid conditionNodeID = QUuid::createUuid();
    QUuid belowNodeID = QUuid::createUuid();
    QUuid conditionID = QUuid::createUuid();
    std::map<RuleSystemPermissionRequirement, RuleSystemPermissionStatus> permissions;
    RuleVariableConditionHandler::ConditionOnlyQueries queries;

    RuleComponentInstance idleTrigger(double seconds) const {
        RuleComponentInstance trigger = *catalog.newInstance(RuleComponentKey(TriggerKeys::systemIdle));
        trigger.configuration.values.insert_or_assign(u"durationUnit"_s, Value::string(u"seconds"_s));
        trigger.configuration.values.insert_or_assign(u"durationValue"_s, Value::number(seconds));
        return trigger;
    }

    QString idleOutputKey() const {
        return outputVariableDefinitions(firstTrigger, Source::trigger).first().key;
    }
    RuleVariableReference triggerReference(const RuleComponentInstance& trigger) const {
        return {Source::trigger, triggerNodeID, trigger.id, idleOutputKey()};
    }
    RuleVariableReference actionReference() const {
        return {Source::action, actionNodeID, producer.id, u"action.ask-for-input.input"_s};
    }
    RuleVariableReference belowReference() const {
        return {Source::action, belowNodeID, below.id, u"action.ask-for-input.input"_s};
    }
    static RuleVariableReference commonReference(const QString& key) {
        return {Source::common, std::nullopt, std::nullopt, key};
    }

    /// The rule with `condition` (its id replaced by `conditionID`) in the condition node.
    AutomationRule rule(RuleComponentInstance condition) const {
        condition.id = conditionID;
        const auto& node = test::ruleNode;
        AutomationRule made;
        made.id = QUuid::createUuid();
        made.ruleData = node(triggerNodeID, RuleNodeKind::trigger, {firstTrigger, secondTrigger},
                             {node(actionNodeID, RuleNodeKind::action, {producer},
                                   {node(conditionNodeID, RuleNodeKind::condition, {condition},
                                         {node(belowNodeID, RuleNodeKind::action, {below}, {})})})});
        return made;
    }

    static RuleComponentInstance conditionInstance(const QString& key,
                                                   RuleComponentValue::Dictionary values) {
        return {QUuid::createUuid(), RuleComponentKey(key), RuleComponentConfiguration{std::move(values)}};
    }

    RuleTriggerEvent eventOf(const RuleComponentInstance& trigger, double idleSeconds = 42) const {
        const RuleTriggerSubscriptionKey key = RuleTriggerSubscriptionKey::make(trigger, catalog);
        return RuleTriggerEvent::make(key.componentKey, key, clock.now(),
                                      {{idleOutputKey(), Value::number(idleSeconds)}});
    }

    RuleVariableConditionHandler handler() const {
        auto states = [this](const QList<RuleSystemPermissionRequirement>& requirements) {
            QList<RuleSystemPermissionState> found;
            for (RuleSystemPermissionRequirement requirement : requirements) {
                const auto known = permissions.find(requirement);
                found.append({requirement, known == permissions.end() ? RuleSystemPermissionStatus::allowed
                                                                      : known->second});
            }
            return found;
        };
        return RuleVariableConditionHandler(catalog, clock, states, queries);
    }

    /// Evaluates `expression` as the condition of the rule, in a run started by `event`.
    RuleConditionEvaluationDetails evaluate(std::optional<RuleConditionExpression> expression,
                                            std::optional<RuleTriggerEvent> event = std::nullopt,
                                            std::shared_ptr<const RuleActionOutputStore> outputs = {},
                                            RuleComponentValue::Dictionary common = {}) const {
        const QString key = expression ? expression->variable.key : u"common.clipboard-text"_s;
        RuleConditionContext context{
            .rule = rule(conditionInstance(key, expression ? expression->configurationValues()
                                                           : RuleComponentValue::Dictionary{})),
            .condition = {conditionID},
            .expression = std::move(expression),
            .event = event ? *event : eventOf(firstTrigger),
            .actionOutputs = std::move(outputs),
        };
        context.commonVariableResolver.fixedSnapshot = std::move(common);
        return runTask(handler().evaluate(std::move(context)));
    }
};

using Step = test::TraceStep;
using test::traceSteps;

const RuleLoggerLoggedValue::Object& entry(const RuleConditionEvaluationDetails& details, std::size_t index) {
    return *details.resolutionTrace.at(index).asObject();
}

const Step kParsed{u"parseConditionExpression"_s, u"resolved"_s};
const Step kDefined{u"resolveVariableDefinition"_s, u"resolved"_s};
const Step kNoPermissions{u"checkRequiredPermissions"_s, u"not_required"_s};
const Step kValue{u"resolveVariableValue"_s, u"resolved"_s};

class RuleVariableConditionHandlerTest : public ::testing::Test {
protected:
    ConditionRuleFixture fixture;

    static RuleConditionExpression common(const QString& key, RuleValueOperator op,
                                          std::optional<Value> operand) {
        return {ConditionRuleFixture::commonReference(key), op, std::move(operand)};
    }
};

TEST_F(RuleVariableConditionHandlerTest, EachFailureEndsTheTraceAtItsStep) {
    const RuleComponentValue::Dictionary clipboard{{u"common.clipboard-text"_s, Value::string(u"clip"_s)}};
    fixture.permissions[RuleSystemPermissionRequirement::accessibility] =
        RuleSystemPermissionStatus::checking;
    struct Case {
        const char* what;
        std::optional<RuleConditionExpression> expression;
        std::optional<RuleTriggerEvent> event;
        QString reason;
        std::vector<Step> trace;
    };
    const std::vector<Case> cases = {
        {"no expression",
         std::nullopt,
         std::nullopt,
         u"invalid_condition"_s,
         {{u"parseConditionExpression"_s, u"invalid"_s}}},
        {"unknown common variable",
         common(u"common.nope"_s, RuleValueOperator::equals, Value::string(u"x"_s)),
         std::nullopt,
         u"variable_not_defined"_s,
         {kParsed, {u"resolveVariableDefinition"_s, u"unavailable"_s}}},
        {"trigger output from another subscription",
         RuleConditionExpression{fixture.triggerReference(fixture.firstTrigger),
                                 RuleValueOperator::greaterThan, Value::number(1)},
         fixture.eventOf(fixture.secondTrigger),
         u"trigger_payload_missing_variable"_s,
         {kParsed,
          kDefined,
          kNoPermissions,
          {u"resolveVariableValue"_s, u"trigger_producer_did_not_match_event"_s}}},
        {"producer below the condition",
         RuleConditionExpression{fixture.belowReference(), RuleValueOperator::equals, Value::string(u"x"_s)},
         std::nullopt,
         u"producer_not_found"_s,
         {kParsed, {u"resolveVariableDefinition"_s, u"unavailable"_s}}},
        {"producer node of another kind",
         RuleConditionExpression{{Source::action, fixture.triggerNodeID, fixture.firstTrigger.id,
                                  u"action.ask-for-input.input"_s},
                                 RuleValueOperator::equals,
                                 Value::string(u"x"_s)},
         std::nullopt,
         u"producer_not_found"_s,
         {kParsed, {u"resolveVariableDefinition"_s, u"unavailable"_s}}},
        {"reference without producer ids",
         RuleConditionExpression{{Source::trigger, std::nullopt, std::nullopt, fixture.idleOutputKey()},
                                 RuleValueOperator::equals,
                                 Value::number(1)},
         std::nullopt,
         u"producer_reference_missing"_s,
         {kParsed, {u"resolveVariableDefinition"_s, u"unavailable"_s}}},
        {"operator the schema lacks",
         common(u"common.clipboard-text"_s, RuleValueOperator::greaterThan, Value::string(u"x"_s)),
         std::nullopt,
         u"unsupported_operator"_s,
         {kParsed, kDefined, {u"validateOperator"_s, u"unsupported"_s}}},
        {"permission still being checked",
         common(u"common.focused-window-title"_s, RuleValueOperator::equals, Value::string(u"x"_s)),
         std::nullopt,
         u"permission_unavailable"_s,
         {kParsed, kDefined, {u"checkRequiredPermissions"_s, u"unavailable"_s}}},
        {"action output before any store",
         RuleConditionExpression{fixture.actionReference(), RuleValueOperator::equals, Value::string(u"x"_s)},
         std::nullopt,
         u"action_output_not_produced"_s,
         {kParsed,
          kDefined,
          kNoPermissions,
          {u"resolveVariableValue"_s, u"action_output_store_unavailable"_s}}},
        {"equals without operand",
         common(u"common.clipboard-text"_s, RuleValueOperator::equals, std::nullopt),
         std::nullopt,
         u"operand_type_mismatch"_s,
         {kParsed, kDefined, kNoPermissions, kValue, {u"validateOperandType"_s, u"mismatched"_s}}},
    };
    for (const Case& c : cases) {
        const RuleConditionEvaluationDetails details =
            fixture.evaluate(c.expression, c.event, nullptr, clipboard);
        EXPECT_FALSE(details.passed) << c.what;
        EXPECT_EQ(details.failureReason, c.reason) << c.what;
        EXPECT_EQ(traceSteps(details.resolutionTrace), c.trace) << c.what;
        EXPECT_EQ(details.producerNodeID, c.expression ? c.expression->variable.producerNodeID : std::nullopt)
            << c.what;
    }

    // The unknown variable's definition entry names the reason and, being common, no producer.
    const auto undefined =
        fixture.evaluate(common(u"common.nope"_s, RuleValueOperator::equals, Value::string(u"x"_s)));
    const auto& definitionEntry = entry(undefined, 1);
    EXPECT_EQ(*definitionEntry.at(u"reason"_s).asString(), u"variable_not_defined"_s);
    EXPECT_EQ(*definitionEntry.at(u"variableKey"_s).asString(), u"common.nope"_s);
    EXPECT_FALSE(definitionEntry.contains(u"producerNodeID"_s));

    // Without an operand the mismatch names the declared type only.
    const auto unmatched = fixture.evaluate(
        common(u"common.clipboard-text"_s, RuleValueOperator::equals, std::nullopt), {}, {}, clipboard);
    EXPECT_EQ(*entry(unmatched, 4).at(u"declaredValueType"_s).asString(), u"string"_s);
    EXPECT_FALSE(entry(unmatched, 4).contains(u"actualValueType"_s));
    EXPECT_EQ(unmatched.actualValue, Value::string(u"clip"_s));

    // A permission entry lists each requirement with its state.
    const auto blocked = fixture.evaluate(
        common(u"common.focused-window-title"_s, RuleValueOperator::equals, Value::string(u"x"_s)));
    const auto expected = RuleLoggerLoggedValue::array(
        {RuleLoggerLoggedValue::object({{u"requirement"_s, RuleLoggerLoggedValue::string(u"accessibility"_s)},
                                        {u"status"_s, RuleLoggerLoggedValue::string(u"checking"_s)}})});
    EXPECT_EQ(entry(blocked, 2).at(u"permissions"_s), expected);
}

TEST_F(RuleVariableConditionHandlerTest, APassingConditionCarriesValueProducerAndTrace) {
    const RuleVariableReference reference = fixture.triggerReference(fixture.firstTrigger);
    const auto details = fixture.evaluate(
        RuleConditionExpression{reference, RuleValueOperator::greaterThan, Value::integer(10)},
        fixture.eventOf(fixture.firstTrigger, 42));
    EXPECT_TRUE(details.passed);
    EXPECT_EQ(details.failureReason, std::nullopt);
    EXPECT_EQ(details.actualValue, Value::number(42));
    EXPECT_EQ(details.producerNodeID, fixture.triggerNodeID);
    EXPECT_EQ(details.producerKey, RuleComponentKey(TriggerKeys::systemIdle));
    const std::vector<Step> expected{
        kParsed, kDefined, kNoPermissions, kValue, {u"evaluateTypedComparison"_s, u"evaluated"_s}};
    EXPECT_EQ(traceSteps(details.resolutionTrace), expected);
    const auto& last = entry(details, 4);
    EXPECT_EQ(*last.at(u"operator"_s).asString(), u"greaterThan"_s);
    EXPECT_EQ(last.at(u"passed"_s), RuleLoggerLoggedValue::boolean(true));
    const auto& value = entry(details, 3);
    EXPECT_EQ(*value.at(u"valueType"_s).asString(), u"number"_s);
    EXPECT_EQ(*value.at(u"producerInstanceID"_s).asString(),
              fixture.firstTrigger.id.toString(QUuid::WithoutBraces).toUpper());

    // Action outputs are read from the run's store, once the producer ran above the condition.
    auto outputs = std::make_shared<RuleActionOutputStore>();
    outputs->record({{u"action.ask-for-input.input"_s, Value::string(u"typed"_s)}}, fixture.actionNodeID,
                    fixture.producer.id);
    const auto fromAction =
        fixture.evaluate(RuleConditionExpression{fixture.actionReference(), RuleValueOperator::equals,
                                                 Value::string(u"typed"_s)},
                         std::nullopt, outputs);
    EXPECT_TRUE(fromAction.passed);
    EXPECT_EQ(fromAction.producerKey, fixture.producer.key);
}

TEST_F(RuleVariableConditionHandlerTest, ValuesAndOperandsAreCheckedAgainstTheDeclaredType) {
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    struct Case {
        const char* what;
        RuleConditionExpression expression;
        Value value;
        std::optional<QString> reason;
        Step last;
        std::optional<QString> lastDetail;
    };
    const Step typed{u"evaluateTypedComparison"_s, u"evaluated"_s};
    const Step mismatched{u"validateResolvedValueType"_s, u"mismatched"_s};
    const std::vector<Case> cases = {
        {"null of a required variable",
         common(u"common.clipboard-text"_s, RuleValueOperator::isEmpty, std::nullopt), Value::null(),
         u"variable_value_type_mismatch"_s, mismatched, u"null"_s},
        {"text of a required variable",
         common(u"common.clipboard-text"_s, RuleValueOperator::equals, Value::string(u"5"_s)),
         Value::integer(5), u"variable_value_type_mismatch"_s, mismatched, u"integer"_s},
        {"null of an optional variable equals nothing",
         common(u"common.focused-window-title"_s, RuleValueOperator::equals, Value::string(u"x"_s)),
         Value::null(), u"comparison_failed"_s, typed, u"equals"_s},
        {"null of an optional variable is empty",
         common(u"common.focused-window-title"_s, RuleValueOperator::isEmpty, std::nullopt), Value::null(),
         std::nullopt, typed, u"isEmpty"_s},
        {"an integer fits a number variable",
         common(u"common.current-year"_s, RuleValueOperator::equals, Value::number(2026)),
         Value::integer(2026), std::nullopt, typed, u"equals"_s},
        {"a number operand fits, a text does not",
         common(u"common.current-year"_s, RuleValueOperator::equals, Value::string(u"2026"_s)),
         Value::integer(2026),
         u"operand_type_mismatch"_s,
         {u"validateOperandType"_s, u"mismatched"_s},
         u"string"_s},
        {"isTrue needs no operand",
         common(u"common.weekend-or-weekday"_s, RuleValueOperator::isTrue, std::nullopt),
         Value::boolean(true), std::nullopt, typed, u"isTrue"_s},
        {"a weekday set compares as isAnyOf whatever is stored",
         common(u"common.current-day-of-the-week"_s, RuleValueOperator::equals, Value::string(u"2,3"_s)),
         Value::string(u"Monday"_s), std::nullopt, typed, u"isAnyOf"_s},
    };
    for (const Case& c : cases) {
        const auto details =
            fixture.evaluate(c.expression, std::nullopt, nullptr, {{c.expression.variable.key, c.value}});
        EXPECT_EQ(details.passed, !c.reason) << c.what;
        EXPECT_EQ(details.failureReason, c.reason) << c.what;
        EXPECT_EQ(details.actualValue, c.value) << c.what;
        ASSERT_FALSE(details.resolutionTrace.empty()) << c.what;
        EXPECT_EQ(traceSteps(details.resolutionTrace).back(), c.last) << c.what;
        const auto& last = *details.resolutionTrace.back().asObject();
        const QString detailKey = c.last == typed ? u"operator"_s : u"actualValueType"_s;
        EXPECT_EQ(*last.at(detailKey).asString(), c.lastDetail) << c.what;
    }
    QLocale::setDefault(saved);
}

TEST_F(RuleVariableConditionHandlerTest, ARunawayPatternIsNotMetAndSaysSo) {
    const RuleComponentValue::Dictionary clipboard{
        {u"common.clipboard-text"_s, Value::string(QString(40, u'a') + u'b')}};
    const auto details = fixture.evaluate(
        common(u"common.clipboard-text"_s, RuleValueOperator::matchesRegex, Value::string(u"(a+)+$"_s)), {},
        {}, clipboard);
    EXPECT_FALSE(details.passed);
    EXPECT_EQ(details.failureReason, u"comparison_failed"_s);
    const std::vector<Step> expected{kParsed,
                                     kDefined,
                                     kNoPermissions,
                                     kValue,
                                     {u"evaluateRegularExpression"_s, u"regex_match_limit_reached"_s},
                                     {u"evaluateTypedComparison"_s, u"evaluated"_s}};
    EXPECT_EQ(traceSteps(details.resolutionTrace), expected);
    EXPECT_EQ(entry(details, 5).at(u"passed"_s), RuleLoggerLoggedValue::boolean(false));
}

TEST_F(RuleVariableConditionHandlerTest, ExpressionsTakeTheSchemaDefaultsForWhatIsNotConfigured) {
    const RuleVariableConditionHandler handler = fixture.handler();
    const auto expressionOf = [&](const RuleComponentInstance& instance) {
        return handler.conditionExpression(instance, fixture.rule(instance));
    };
    RuleComponentValue::Dictionary values =
        common(u"common.current-year"_s, RuleValueOperator::equals, std::nullopt).configurationValues();
    values.erase(u"operator"_s);
    const auto defaulted =
        expressionOf(ConditionRuleFixture::conditionInstance(u"common.current-year"_s, values));
    ASSERT_TRUE(defaulted);
    EXPECT_EQ(defaulted->comparisonOperator, RuleValueOperator::equals);
    EXPECT_EQ(defaulted->operand, Value::number(0));
    // A configured operand wins over the default.
    values.insert_or_assign(u"operand"_s, Value::integer(2026));
    EXPECT_EQ(
        expressionOf(ConditionRuleFixture::conditionInstance(u"common.current-year"_s, values))->operand,
        Value::integer(2026));

    // A blank text operand counts as missing, so the condition has no expression.
    values =
        common(u"common.clipboard-text"_s, RuleValueOperator::equals, std::nullopt).configurationValues();
    EXPECT_FALSE(expressionOf(ConditionRuleFixture::conditionInstance(u"common.clipboard-text"_s, values)));

    values.insert_or_assign(u"operator"_s, Value::string(u"isEmpty"_s));
    const auto withoutOperand =
        expressionOf(ConditionRuleFixture::conditionInstance(u"common.clipboard-text"_s, values));
    ASSERT_TRUE(withoutOperand);
    EXPECT_EQ(withoutOperand->operand, std::nullopt);

    values.insert_or_assign(u"operator"_s, Value::string(u"resembles"_s));
    EXPECT_FALSE(expressionOf(ConditionRuleFixture::conditionInstance(u"common.clipboard-text"_s, values)));
    values.insert_or_assign(u"operator"_s, Value::string(u"contains"_s));
    EXPECT_FALSE(
        expressionOf(ConditionRuleFixture::conditionInstance(u"common.frontmost-app-name"_s, values)));
}

/// Answers every condition on its variable as passed and records what it was handed.
class RecordingQuery final : public RuleConditionOnlyQuery {
public:
    mutable std::vector<Step> receivedTrace;

    QString variableKey() const override { return u"common.running-applications"_s; }
    QCoro::Task<RuleConditionEvaluationDetails> evaluate(RuleConditionExpression, RuleVariableDefinition,
                                                         RuleConditionResolutionTrace trace) const override {
        receivedTrace = traceSteps(trace);
        RuleConditionEvaluationDetails details;
        details.passed = true;
        details.resolutionTrace = std::move(trace);
        co_return details;
    }
};

TEST_F(RuleVariableConditionHandlerTest, ConditionOnlyVariablesGoToTheirQuery) {
    const auto running = common(u"common.running-applications"_s, RuleValueOperator::isRunning,
                                Value::application(RuleApplicationReference{u"Terminal"_s, {}, {}}));
    const auto refused = fixture.evaluate(running);
    EXPECT_EQ(refused.failureReason, u"invalid_condition_only_query"_s);
    EXPECT_EQ(refused.producerNodeID, std::nullopt);
    const std::vector<Step> expected{
        kParsed, kDefined, kNoPermissions, {u"evaluateConditionOnlyQuery"_s, u"invalid"_s}};
    EXPECT_EQ(traceSteps(refused.resolutionTrace), expected);

    auto query = std::make_shared<RecordingQuery>();
    fixture.queries.push_back(query);
    EXPECT_TRUE(fixture.evaluate(running).passed);
    const std::vector<Step> handed{kParsed, kDefined, kNoPermissions};
    EXPECT_EQ(query->receivedTrace, handed);
}

} // namespace
} // namespace mivo
