#include "condition_trace_steps.h"
#include "engine/conditions/rule_running_applications_query.h"
#include "engine/conditions/rule_variable_condition_handler.h"
#include "model/catalog/common_variable_definitions.h"
#include "platform/sim/simulated_clock.h"
#include "platform/sim/simulated_workspace.h"
#include "support/task_helpers.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

using namespace Qt::StringLiterals;
using test::runTask;
using Value = RuleComponentValue;
using Step = test::TraceStep;
using test::traceSteps;

const QString kRunning = u"common.running-applications"_s;

RunningApplication running(qint64 pid, std::optional<QString> bundle, std::optional<QString> path,
                           std::optional<QString> name) {
    return {pid, std::move(bundle), std::move(path), std::move(name)};
}

Value application(std::optional<QString> name, std::optional<QString> bundle = std::nullopt,
                  std::optional<QString> path = std::nullopt) {
    return Value::application(RuleApplicationReference{std::move(name), std::move(bundle), std::move(path)});
}

class RuleRunningApplicationsQueryTest : public ::testing::Test {
protected:
    SimulatedClock clock;
    SimulatedWorkspace workspace{clock};
    RuleComponentCatalog catalog =
        RuleComponentCatalog::builtIn(clock, RuleCatalogContext{}, RulePlatformFeatures::all());
    std::shared_ptr<RuleRunningApplicationsQuery> query =
        std::make_shared<RuleRunningApplicationsQuery>(workspace);

    void SetUp() override {
        workspace.addApplication(
            running(11, u"org.gnome.Terminal"_s, u"/usr/share/applications/t.desktop"_s, u"Terminal"_s));
        workspace.addApplication(running(12, u"org.gnome.Files"_s, std::nullopt, u"Files"_s));
        workspace.addApplication(
            running(13, u"org.gnome.Terminal"_s, u"/usr/share/applications/t.desktop"_s, u"Terminal"_s));
        workspace.addApplication(running(14, std::nullopt, u"/opt/tool/bin/tool"_s, std::nullopt));
    }

    /// A rule whose one condition node holds the condition, evaluated through the handler.
    RuleConditionEvaluationDetails throughHandler(std::optional<Value> operand) const {
        const RuleConditionExpression expression{
            {RuleVariableReference::Source::common, std::nullopt, std::nullopt, kRunning},
            RuleValueOperator::isRunning,
            std::move(operand)};
        const RuleComponentInstance condition{QUuid::createUuid(), RuleComponentKey(kRunning),
                                              RuleComponentConfiguration{expression.configurationValues()}};
        RuleNode conditionNode;
        conditionNode.id = QUuid::createUuid();
        conditionNode.kind = RuleNodeKind::condition;
        conditionNode.instances = {condition};
        AutomationRule rule;
        rule.id = QUuid::createUuid();
        rule.ruleData.id = QUuid::createUuid();
        rule.ruleData.kind = RuleNodeKind::trigger;
        rule.ruleData.children = {conditionNode};
        const RuleVariableConditionHandler handler(catalog, clock, {}, {query});
        RuleConditionContext context{.rule = rule, .condition = {condition.id}, .expression = expression};
        return runTask(handler.evaluate(std::move(context)));
    }

    RuleConditionEvaluationDetails direct(RuleValueOperator op, std::optional<Value> operand,
                                          const QString& key = kRunning) const {
        const RuleConditionExpression expression{
            {RuleVariableReference::Source::common, std::nullopt, std::nullopt, key}, op, std::move(operand)};
        RuleVariableDefinition definition = *commonVariableDefinition(kRunning);
        definition.key = key;
        return runTask(query->evaluate(expression, definition, {}));
    }
};

const RuleLoggerLoggedValue::Object& lastEntry(const RuleConditionEvaluationDetails& details) {
    return *details.resolutionTrace.back().asObject();
}

TEST_F(RuleRunningApplicationsQueryTest, CountsEveryMatchingInstance) {
    const auto details = throughHandler(application(u"Terminal"_s, u"org.gnome.Terminal"_s));
    EXPECT_TRUE(details.passed);
    EXPECT_EQ(details.actualValue, Value::boolean(true));
    EXPECT_EQ(details.failureReason, std::nullopt);
    EXPECT_EQ(details.producerNodeID, std::nullopt);
    EXPECT_EQ(details.producerKey, std::nullopt);
    const std::vector<Step> expected{{u"parseConditionExpression"_s, u"resolved"_s},
                                     {u"resolveVariableDefinition"_s, u"resolved"_s},
                                     {u"checkRequiredPermissions"_s, u"not_required"_s},
                                     {u"evaluateApplicationRunningState"_s, u"evaluated"_s}};
    EXPECT_EQ(traceSteps(details.resolutionTrace), expected);
    EXPECT_EQ(lastEntry(details).at(u"matchingProcessCount"_s), RuleLoggerLoggedValue::integer(2));
    EXPECT_EQ(lastEntry(details).at(u"passed"_s), RuleLoggerLoggedValue::boolean(true));
}

TEST_F(RuleRunningApplicationsQueryTest, NothingRunningIsAFailedComparison) {
    const auto details = throughHandler(application(std::nullopt, u"org.kde.konsole"_s));
    EXPECT_FALSE(details.passed);
    EXPECT_EQ(details.actualValue, Value::boolean(false));
    EXPECT_EQ(details.failureReason, u"comparison_failed"_s);
    EXPECT_EQ(lastEntry(details).at(u"matchingProcessCount"_s), RuleLoggerLoggedValue::integer(0));
    EXPECT_EQ(lastEntry(details).at(u"passed"_s), RuleLoggerLoggedValue::boolean(false));
}

TEST_F(RuleRunningApplicationsQueryTest, TheMostSpecificPropertyOfTheOperandDecides) {
    struct Case {
        const char* what;
        Value operand;
        qint64 count;
    };
    const std::vector<Case> cases = {
        {"identifier wins over a name that matches nothing", application(u"Nope"_s, u"org.gnome.Files"_s), 1},
        {"identifier that matches nothing, name that would", application(u"Terminal"_s, u"org.nope"_s), 0},
        {"path when there is no identifier", application(u"Nope"_s, std::nullopt, u"/opt/tool/bin/tool"_s),
         1},
        {"empty identifier falls through to the path",
         application(std::nullopt, u""_s, u"/usr/share/applications/t.desktop"_s), 2},
        {"name alone, exact", application(u"Files"_s), 1},
        {"name alone, case counts", application(u"files"_s), 0},
        {"name alone, no trimming", application(u"Files "_s), 0},
    };
    for (const Case& c : cases) {
        const auto details = direct(RuleValueOperator::isRunning, c.operand);
        EXPECT_EQ(lastEntry(details).at(u"matchingProcessCount"_s), RuleLoggerLoggedValue::integer(c.count))
            << c.what;
        EXPECT_EQ(details.passed, c.count > 0) << c.what;
    }
}

TEST_F(RuleRunningApplicationsQueryTest, UsesItCannotAnswerAreRefused) {
    struct Case {
        const char* what;
        RuleValueOperator op;
        std::optional<Value> operand;
        QString key = kRunning;
    };
    const std::vector<Case> cases = {
        {"another operator", RuleValueOperator::equals, application(u"Terminal"_s)},
        {"no operand", RuleValueOperator::isRunning, std::nullopt},
        {"a text operand", RuleValueOperator::isRunning, Value::string(u"Terminal"_s)},
        {"a blank application", RuleValueOperator::isRunning, application(u" \n"_s, u"  "_s, u""_s)},
        {"any application", RuleValueOperator::isRunning,
         application(u"Terminal"_s, RuleApplicationReference::anyApplicationBundleIdentifier())},
        {"the default application for URLs", RuleValueOperator::isRunning,
         application(u"Terminal"_s, u"mivo.action.open-url.default"_s)},
        {"another condition-only variable", RuleValueOperator::isRunning, application(u"Terminal"_s),
         u"common.something-else"_s},
    };
    const RuleConditionResolutionTrace before{RuleLoggerLoggedValue::object(
        {{u"step"_s, RuleLoggerLoggedValue::string(u"checkRequiredPermissions"_s)},
         {u"status"_s, RuleLoggerLoggedValue::string(u"not_required"_s)}})};
    for (const Case& c : cases) {
        const RuleConditionExpression expression{
            {RuleVariableReference::Source::common, std::nullopt, std::nullopt, c.key}, c.op, c.operand};
        RuleVariableDefinition definition = *commonVariableDefinition(kRunning);
        definition.key = c.key;
        const auto details = runTask(query->evaluate(expression, definition, before));
        EXPECT_FALSE(details.passed) << c.what;
        EXPECT_EQ(details.actualValue, std::nullopt) << c.what;
        EXPECT_EQ(details.failureReason, u"invalid_condition_only_query"_s) << c.what;
        const std::vector<Step> expected{{u"checkRequiredPermissions"_s, u"not_required"_s},
                                         {u"evaluateConditionOnlyQuery"_s, u"invalid"_s}};
        EXPECT_EQ(traceSteps(details.resolutionTrace), expected) << c.what;
    }
}

} // namespace
} // namespace mivo
