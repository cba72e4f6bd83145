#pragma once

#include "engine/actions/rule_action_registry.h"
#include "engine/conditions/rule_condition_handler.h"
#include "engine/execution/execution_coordinator.h"
#include "engine/execution/rule_executor.h"
#include "engine/logging/rule_logger.h"
#include "model/catalog/rule_component_catalog.h"
#include "model/catalog/trigger_keys.h"
#include "platform/async_event.h"
#include "platform/notification_hub.h"
#include "platform/sim/simulated_clock.h"
#include "support/task_helpers.h"

#include <QHash>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace mivo::test {

using namespace std::chrono_literals;

using ActionBehaviour = std::function<QCoro::Task<RuleActionExecutionResult>(RuleActionContext)>;
using ConditionBehaviour = std::function<QCoro::Task<RuleConditionEvaluationDetails>(RuleConditionContext)>;

inline const RuleComponentKey kStepKey{QStringLiteral("action.test.step")};
inline const RuleComponentKey kAskKey{QStringLiteral("action.feedback.ask-for-input")};

/// Runs, for each instance, the behaviour a test set for its id; other instances succeed at
/// once with the reason "step_done".
class ScriptedActionHandler final : public RuleActionHandler {
public:
    ScriptedActionHandler(RuleComponentKey key, std::shared_ptr<UuidHash<ActionBehaviour>> behaviours)
        : m_key(std::move(key))
        , m_behaviours(std::move(behaviours)) {}
    RuleComponentKey componentKey() const override { return m_key; }
    QCoro::Task<RuleActionExecutionResult> execute(RuleActionContext context) const override {
        const auto behaviour = m_behaviours->value(context.action.id);
        if (behaviour) {
            co_return co_await behaviour(std::move(context));
        }
        co_return RuleActionExecutionResult{
            {}, {}, RuleActionOutcome::succeeded({QStringLiteral("step_done"), {}})};
    }

private:
    RuleComponentKey m_key;
    std::shared_ptr<UuidHash<ActionBehaviour>> m_behaviours;
};

/// Checks conditions by the behaviour set for each instance id; others pass.
class FakeConditionHandler final : public RuleConditionHandler {
public:
    std::optional<RuleConditionExpression> conditionExpression(const RuleComponentInstance& instance,
                                                               const AutomationRule&) const override {
        return RuleConditionExpression::fromInstance(instance);
    }
    QCoro::Task<RuleConditionEvaluationDetails> evaluate(RuleConditionContext context) const override {
        evaluated.append(context.condition.id);
        const auto behaviour = behaviours.value(context.condition.id);
        if (behaviour) {
            co_return co_await behaviour(std::move(context));
        }
        co_return RuleConditionEvaluationDetails{.passed = true,
                                                 .actualValue = {},
                                                 .failureReason = {},
                                                 .producerNodeID = {},
                                                 .producerKey = {},
                                                 .resolutionTrace = {}};
    }

    UuidHash<ConditionBehaviour> behaviours;
    mutable QList<QUuid> evaluated;
};

/// A behaviour that ends at once with `outcome`.
inline ActionBehaviour returning(RuleActionOutcome outcome) {
    return [outcome](RuleActionContext) -> QCoro::Task<RuleActionExecutionResult> {
        co_return RuleActionExecutionResult{{}, {}, outcome};
    };
}

/// One live status report of a run.
struct ActivityReport {
    std::optional<RuleExecutionActivityPhase> phase;
    RuleExecutionItemID item;
    RuleExecutionItemStatus status;
};

/// What the harness saw of one run.
struct RunRecord {
    std::shared_ptr<RuleExecution> run;
    std::optional<RuleExecutionOutcome> outcome;
    RuleExecutionItemStatusMap itemStatuses;
    std::vector<ActivityReport> reports;
    bool done = false;

    std::optional<RuleExecutionItemStatus> status(const QUuid& nodeID, const QUuid& instanceID) const {
        const auto found = itemStatuses.constFind(RuleExecutionItemID{nodeID, instanceID});
        return found == itemStatuses.cend() ? std::nullopt : std::optional(*found);
    }
};

inline RuleComponentInstance instanceOf(const RuleComponentKey& key,
                                        RuleComponentValue::Dictionary values = {}) {
    return RuleComponentInstance{QUuid::createUuid(), key, RuleComponentConfiguration{std::move(values)}};
}

inline RuleNode nodeOf(RuleNodeKind kind, std::vector<RuleComponentInstance> instances,
                       std::vector<RuleNode> children = {}, QString title = {}) {
    RuleNode node;
    node.id = QUuid::createUuid();
    node.kind = kind;
    node.title = std::move(title);
    node.instances = std::move(instances);
    node.children = std::move(children);
    return node;
}

/// A condition on a common variable.
inline RuleComponentInstance conditionOn(const char* key, RuleValueOperator op,
                                         std::optional<RuleComponentValue> operand = std::nullopt) {
    RuleConditionExpression expression;
    expression.variable.source = RuleVariableReference::Source::common;
    expression.variable.key = QString::fromLatin1(key);
    expression.comparisonOperator = op;
    expression.operand = std::move(operand);
    return instanceOf(RuleComponentKey(QString::fromLatin1(key)), expression.configurationValues());
}

inline AutomationRule ruleOf(std::vector<RuleNode> children, QString title = QStringLiteral("Test rule")) {
    AutomationRule rule;
    rule.id = QUuid::createUuid();
    rule.title = std::move(title);
    rule.ruleData = nodeOf(RuleNodeKind::trigger, {instanceOf(RuleComponentKey(TriggerKeys::systemIdle))},
                           std::move(children), QStringLiteral("When"));
    return rule;
}

/// The engine of a run, with the real logger writing into a temporary folder, the simulated
/// clock and scripted handlers; the test plays the runtime.
class ExecutionFixture : public ::testing::Test {
protected:
    static QList<RuleComponentDefinition> definitions(const Clock& clock) {
        QList<RuleComponentDefinition> all =
            RuleComponentCatalog::builtIn(clock, RuleCatalogContext{}, RulePlatformFeatures::all())
                .definitions();
        RuleComponentDefinition step;
        step.key = kStepKey;
        step.kind = RuleComponentKind::action;
        step.category = RuleComponentCategory{QStringLiteral("Test")};
        step.title = QStringLiteral("Test step");
        all.append(step);
        return all;
    }

    RuleLoggerConfiguration loggerConfiguration() const {
        RuleLoggerConfiguration configuration;
        configuration.directory = m_dir.filePath(QStringLiteral("Logs"));
        return configuration;
    }

    QTemporaryDir m_dir;
    SimulatedClock clock;
    NotificationHub hub;
    RuleLogger logger{loggerConfiguration(), clock, hub};
    RuleComponentCatalog catalog{definitions(clock), clock};
    std::shared_ptr<UuidHash<ActionBehaviour>> behaviours = std::make_shared<UuidHash<ActionBehaviour>>();
    std::shared_ptr<FakeConditionHandler> conditions = std::make_shared<FakeConditionHandler>();
    RuleExecutor executor{RuleActionRegistry({std::make_shared<ScriptedActionHandler>(kStepKey, behaviours),
                                              std::make_shared<ScriptedActionHandler>(kAskKey, behaviours)},
                                             catalog, RuleCommonVariableResolver{}, RuleActionPermissions{}),
                          RuleConditionRegistry{{conditions}, {}}, logger, clock};
    ExecutionCoordinator coordinator{clock};

    /// Starts a run of `rule` through the coordinator, playing the runtime: the walk, the
    /// outcome from its result, the run's completion.
    std::shared_ptr<RunRecord> startRun(const AutomationRule& rule, UuidSet passed = {},
                                        RuleExecutionItemStatusMap initial = {}) {
        auto record = std::make_shared<RunRecord>();
        coordinator.start(
            rule, RuleTriggerEvent{},
            [this, record, passed, initial](std::shared_ptr<RuleExecution> run) -> QCoro::Task<void> {
                record->run = run;
                std::optional<RuleExecutionOutcome> outcome;
                // Named: GCC 12 destroys a temporary made inside a co_await expression twice.
                const RuleInterruptionOutcome interruption = [run] {
                    return run->interruptionOutcome();
                };
                const RuleRunActivityReport report =
                    [record](std::optional<RuleExecutionActivityPhase> phase, RuleExecutionItemID item,
                             RuleExecutionItemStatus status) -> QCoro::Task<void> {
                    record->reports.push_back({std::move(phase), item, status});
                    co_return;
                };
                RuleExecutor::RunEnding ending =
                    co_await executor.run(run->rule(), run->event(), run->id(), run->actionOutputContext(),
                                          initial, passed, run->cancellation(), interruption, report);
                record->itemStatuses = std::move(ending.itemStatuses);
                outcome = ending.outcome ? ending.outcome : run->interruptionOutcome();
                if (!outcome) {
                    outcome = RuleExecutionOutcome::cancelled({QStringLiteral("cancelled"), {}});
                }
                record->outcome = run->complete(*outcome);
                record->done = true;
            });
        return record;
    }

    /// Spins the event loop until `done` holds (at most 5 s).
    static bool spin(const std::function<bool()>& done) { return detail::spinUntil(done, 5000ms); }

    RunRecord& runToEnd(const AutomationRule& rule, UuidSet passed = {}) {
        m_last = startRun(rule, std::move(passed));
        EXPECT_TRUE(spin([&] { return m_last->done; }));
        return *m_last;
    }

    /// The run's entries as read back from the log file, once everything is written.
    std::vector<RuleLoggerStoredEntry> entriesOf(const QUuid& executionID) {
        runTask(logger.prepareForReading());
        return runTask(logger.readExecutionEntries(executionID));
    }
    std::vector<RuleLoggerStoredEntry> entriesOf(const RunRecord& record) {
        return entriesOf(record.run->id());
    }

    /// A behaviour that waits for `gate`, noting when it starts and ends, and then succeeds.
    ActionBehaviour gated(AsyncEvent gate, QStringList& journal, QString name) {
        return [gate, &journal, name](RuleActionContext context) -> QCoro::Task<RuleActionExecutionResult> {
            journal.append(name + QStringLiteral(" started"));
            co_await gate.wait(context.cancellation);
            journal.append(name + QStringLiteral(" finished"));
            co_return RuleActionExecutionResult{
                {}, {}, RuleActionOutcome::succeeded({QStringLiteral("step_done"), {}})};
        };
    }

private:
    std::shared_ptr<RunRecord> m_last;
};

} // namespace mivo::test
