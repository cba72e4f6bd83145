#include "engine/confirmation/rule_execution_confirmation_presenter.h"
#include "engine/confirmation/rule_execution_notification_coordinator.h"
#include "engine/execution/execution_test_fixture.h"
#include "engine/execution/fake_rule_evaluator.h"
#include "engine/execution/rule_log_items.h"
#include "engine/records/rule_logger_timestamp_formatter.h"
#include "engine/runtime/rule_runtime.h"
#include "engine/status/rule_execution_status_store.h"
#include "engine/status/rule_execution_status_update_queue.h"
#include "engine/triggers/simulated_trigger_provider.h"
#include "model/catalog/trigger_keys.h"
#include "model/json/json_coding.h"
#include "platform/sim/memory_settings.h"
#include "shared/device_id_provider.h"
#include "shared/error_reporter.h"
#include "shared/recording_telemetry_clients.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <gtest/gtest.h>

namespace mivo::test {
namespace {

using Answer = SimulatedTriggerProvider::Answer;

const char* const kLayout = TriggerKeys::systemDisplayLayoutChanged.data();
const char* const kAppearance = TriggerKeys::systemAppearanceChanged.data();
const RuleComponentKey kUnhandledKey{QStringLiteral("action.test.unhandled")};

/// Records every card; answers a confirmation only when the test presses a button.
class FakePresenter final : public RuleExecutionConfirmationPresenter {
public:
    bool hasAvailableScreen() const override { return hasScreen; }
    bool showConfirmation(RuleExecutionConfirmationCard card) override {
        if (!hasScreen) {
            return false;
        }
        confirmations.push_back(std::move(card));
        return true;
    }
    bool showStatus(const QUuid&, const QUuid&, const QString& title, const QString&,
                    const QString& reason) override {
        statusTitles.append(title);
        statusReasons.append(reason);
        return hasScreen;
    }
    void dismiss(const QUuid&) override {}

    bool hasScreen = true;
    std::vector<RuleExecutionConfirmationCard> confirmations;
    QStringList statusTitles;
    QStringList statusReasons;
};

/// The fake condition evaluator; while `gate` is set up, every condition it starts waits for it
/// after being reported running.
class PausingEvaluator final : public RuleEvaluator {
public:
    QCoro::Task<BranchesResult> evaluateBranches(const AutomationRule& rule, const RuleTriggerEvent& event,
                                                 CancellationToken cancellation,
                                                 RuleInterruptionOutcome interruption,
                                                 ItemStatusReport report) const override {
        inner.passing = passing;
        const std::optional<AsyncEvent> pause = gate;
        // Named rather than temporaries in the awaited call: GCC 12 destroys those twice.
        ItemStatusReport paused = [report, pause](RuleExecutionItemID item,
                                                  RuleExecutionItemStatus status) -> QCoro::Task<void> {
            co_await report(item, status);
            if (pause && status == RuleExecutionItemStatus::running) {
                co_await pause->wait();
            }
        };
        auto evaluation = inner.evaluateBranches(rule, event, cancellation, interruption, paused);
        co_return co_await evaluation;
    }

    UuidSet passing;
    std::optional<AsyncEvent> gate;

private:
    mutable FakeRuleEvaluator inner;
};

/// The runtime over simulated providers for two triggers, the fake condition evaluator, the
/// real executor with scripted handlers and the real logger on a temporary folder.
class RuleRuntimeTest : public ExecutionFixture {
protected:
    RuleComponentCatalog validationCatalog() {
        QList<RuleComponentDefinition> all = definitions(clock);
        RuleComponentDefinition unhandled;
        unhandled.key = kUnhandledKey;
        unhandled.kind = RuleComponentKind::action;
        unhandled.category = RuleComponentCategory{QStringLiteral("Test")};
        unhandled.title = QStringLiteral("Unhandled step");
        all.append(unhandled);
        return RuleComponentCatalog(all, clock);
    }

    void makeRuntime(std::deque<Answer> layoutAnswers = {}, std::deque<Answer> appearanceAnswers = {},
                     std::function<QCoro::Task<void>()> firstPermissionRefresh = {},
                     RuleUnsatisfiedPermission unsatisfiedPermission = {},
                     std::function<QString()> permissionSignature = {}) {
        runtime.reset();
        layout =
            std::make_shared<SimulatedTriggerProvider>(QString::fromLatin1(kLayout), clock, layoutAnswers);
        appearance = std::make_shared<SimulatedTriggerProvider>(QString::fromLatin1(kAppearance), clock,
                                                                appearanceAnswers);
        registry = std::make_unique<RuleTriggerRegistry>(
            std::vector<std::shared_ptr<RuleTriggerProvider>>{layout, appearance},
            std::vector<Clock::Duration>{}, clock);
        runtime = std::make_shared<RuleRuntime>(RuleRuntime::Dependencies{
            *registry, evaluator, fullExecutor,
            RuleDraftValidator(fullCatalog, std::move(unsatisfiedPermission)), logger, queue, confirmations,
            presenter, clock, errors, std::move(firstPermissionRefresh), std::move(permissionSignature)});
    }

    /// A runtime whose accessibility permission is granted while `allowed` holds; the
    /// permission signature follows it.
    void makeRuntimeWithAccessibility(const bool& allowed) {
        makeRuntime(
            {}, {}, {},
            [&allowed](const QList<RuleSystemPermissionRequirement>& requirements)
                -> std::optional<RuleSystemPermissionState> {
                if (!allowed && requirements.contains(RuleSystemPermissionRequirement::accessibility)) {
                    return RuleSystemPermissionState{RuleSystemPermissionRequirement::accessibility,
                                                     RuleSystemPermissionStatus::denied};
                }
                return std::nullopt;
            },
            [&allowed] { return allowed ? QStringLiteral("ax:allowed") : QStringLiteral("ax:denied"); });
    }

    /// "Watching": reads the focused window's title, which takes the accessibility permission.
    static AutomationRule watchingFocusedWindow() {
        return ruleWith({trigger(kLayout)},
                        {nodeOf(RuleNodeKind::condition,
                                {conditionOn("common.focused-window-title", RuleValueOperator::equals,
                                             RuleComponentValue::string(QStringLiteral("Notes")))},
                                {nodeOf(RuleNodeKind::action, {instanceOf(kStepKey)})})},
                        QStringLiteral("Watching"));
    }

    void SetUp() override {
        tracker.configure(QStringLiteral("1.0"), QStringLiteral("1"), ids);
        makeRuntime();
    }
    void TearDown() override {
        if (runtime && !runtime->isStopping()) {
            shutdown();
        }
    }

    static RuleComponentInstance trigger(const char* key) {
        return instanceOf(RuleComponentKey(QString::fromLatin1(key)));
    }

    static AutomationRule ruleWith(std::vector<RuleComponentInstance> triggers,
                                   std::vector<RuleNode> children, QString title = QStringLiteral("Rule")) {
        AutomationRule rule = ruleOf(std::move(children), std::move(title));
        rule.ruleData.instances = std::move(triggers);
        return rule;
    }

    /// A rule titled `title` on the trigger `key`, with one plain step.
    static AutomationRule stepRule(const char* key, QString title) {
        return ruleWith({trigger(key)}, {nodeOf(RuleNodeKind::action, {instanceOf(kStepKey)})},
                        std::move(title));
    }

    /// A rule on the layout trigger whose one step waits for `gate`.
    AutomationRule gatedRule(AsyncEvent gate) {
        RuleComponentInstance step = instanceOf(kStepKey);
        behaviours->insert(step.id, gated(gate, journal, QStringLiteral("step")));
        return ruleWith({trigger(kLayout)}, {nodeOf(RuleNodeKind::action, {step})});
    }

    bool reload(const std::vector<AutomationRule>& rules) {
        return runTask(runtime->apply(RuleHandOver::wholeList(sharedRules(rules))));
    }

    RuleTriggerSubscriptionKey keyOf(const AutomationRule& rule, size_t position = 0) {
        return *RuleTriggerIndex::subscriptionKey(rule.ruleData.instances[position], catalog);
    }

    /// Fires the layout trigger and waits for the rule's run to begin (or to have ended
    /// already); gives the run's identifier.
    QUuid fire(const AutomationRule& rule) {
        EXPECT_TRUE(runtime->statuses().value(rule.id).isListening)
            << runtime->statuses().value(rule.id).lastErrorCode.value_or(QString()).toStdString();
        const std::optional<QUuid> before =
            store.snapshot(rule.id) ? std::optional(store.snapshot(rule.id)->executionID) : std::nullopt;
        EXPECT_TRUE(layout->yield(keyOf(rule)));
        QUuid id;
        EXPECT_TRUE(spin([&] {
            const auto runs = runtime->executionCoordinator().activeExecutions(rule.id);
            if (!runs.empty()) {
                id = runs.front()->id();
            } else if (store.snapshot(rule.id) && store.snapshot(rule.id)->executionID != before) {
                id = store.snapshot(rule.id)->executionID;
            }
            return !id.isNull();
        }));
        return id;
    }
    /// The active run `id`.
    std::shared_ptr<RuleExecution> active(const QUuid& id) {
        return runtime->executionCoordinator().activeExecution(id);
    }

    bool waitForEnd(const QUuid& id) {
        return spin([&] { return !runtime->executionCoordinator().activeExecution(id); });
    }

    std::optional<RuleExecutionOutcome> finalOutcome(const QUuid& executionID) {
        const auto entries = entriesOf(executionID);
        if (entries.empty() || entries.back().execution.type != RuleLoggerEventType::executionFinished) {
            return std::nullopt;
        }
        return entries.back().result.finishedResult()->outcome;
    }

    void shutdown() {
        TaskProbe<void> probe(runtime->shutdown());
        EXPECT_TRUE(spin([&] {
            clock.advance(10ms);
            return probe.done();
        }));
    }

    /// The item of the first instance of the root's child at `child`.
    static RuleExecutionItemID itemOf(const AutomationRule& rule, size_t child) {
        return {rule.ruleData.children[child].id, rule.ruleData.children[child].instances[0].id};
    }
    /// Whether the live activity of the run shows `item` with `status`.
    bool showsLive(const AutomationRule& rule, const QUuid& run, const RuleExecutionItemID& item,
                   RuleExecutionItemStatus status) {
        const auto activity = store.activity(rule.id, run);
        return activity && activity->itemStatuses.value(item) == status;
    }
    /// The statuses the store keeps of the rule's last run, once that run is `run`.
    std::optional<RuleExecutionItemStatusMap> lastRunStatuses(const AutomationRule& rule, const QUuid& run) {
        std::optional<RuleExecutionItemStatusMap> statuses;
        spin([&] {
            const auto snapshot = store.snapshot(rule.id);
            if (snapshot && snapshot->executionID == run) {
                statuses = snapshot->itemStatuses;
            }
            return statuses.has_value();
        });
        return statuses;
    }
    /// The not-reached entries of the run, by instance.
    std::vector<QUuid> notReachedInstances(const QUuid& run) {
        std::vector<QUuid> instances;
        for (const auto& entry : entriesOf(run)) {
            if (entry.execution.type == RuleLoggerEventType::itemStatusChanged && entry.item &&
                entry.result.itemStatus() &&
                *entry.result.itemStatus() == RuleExecutionItemStatus::notReached) {
                instances.push_back(*entry.item->instanceID);
            }
        }
        return instances;
    }
    QList<HandledErrorEvent> reports() {
        tracker.deliveryQueue().waitUntilIdle();
        const QMutexLocker lock(&recordedReports->mutex);
        return recordedReports->events;
    }

    QStringList journal;
    PausingEvaluator evaluator;
    /// Knows a test action that no handler serves.
    RuleComponentCatalog fullCatalog{validationCatalog()};
    RuleExecutor fullExecutor{
        RuleActionRegistry({std::make_shared<ScriptedActionHandler>(kStepKey, behaviours)}, fullCatalog,
                           RuleCommonVariableResolver{}, RuleActionPermissions{}),
        RuleConditionRegistry{{conditions}, {}}, logger, clock};
    FakePresenter presenter;
    RuleExecutionNotificationCoordinator confirmations{clock, presenter};
    RuleExecutionStatusStore store;
    RuleExecutionStatusUpdateQueue queue{store, hub};
    MemorySettings settings;
    DeviceIDProvider ids{settings, QStringLiteral("/nonexistent/machine-id")};
    std::shared_ptr<RecordedCrashReports> recordedReports = std::make_shared<RecordedCrashReports>();
    CrashReportTracker tracker{std::make_unique<RecordingCrashReportClient>(recordedReports)};
    ErrorReporter errors{tracker, [] {
                             return false;
                         }};
    std::shared_ptr<SimulatedTriggerProvider> layout;
    std::shared_ptr<SimulatedTriggerProvider> appearance;
    std::unique_ptr<RuleTriggerRegistry> registry;
    std::shared_ptr<RuleRuntime> runtime;
};

TEST_F(RuleRuntimeTest, AProviderEventRunsARuleAndLogsEveryItemInOrder) {
    RuleComponentInstance passing = conditionOn("common.clipboard-text", RuleValueOperator::equals,
                                                RuleComponentValue::string(QStringLiteral("a")));
    RuleComponentInstance failing = conditionOn("common.clipboard-text", RuleValueOperator::equals,
                                                RuleComponentValue::string(QStringLiteral("b")));
    evaluator.passing = {passing.id};
    RuleComponentInstance step = instanceOf(kStepKey);
    RuleComponentInstance unreached = instanceOf(kStepKey);
    AutomationRule rule =
        ruleWith({trigger(kLayout), trigger(kAppearance)},
                 {nodeOf(RuleNodeKind::condition, {passing}, {nodeOf(RuleNodeKind::action, {step})}),
                  nodeOf(RuleNodeKind::condition, {failing}, {nodeOf(RuleNodeKind::action, {unreached})})});
    ASSERT_TRUE(reload({rule}));

    const auto run = fire(rule);
    ASSERT_TRUE(waitForEnd(run));
    const auto entries = entriesOf(run);
    ASSERT_GE(entries.size(), 6u);
    EXPECT_EQ(entries[0].execution.type, RuleLoggerEventType::executionStarted);
    EXPECT_EQ(entries[1].execution.type, RuleLoggerEventType::triggerReceived);
    EXPECT_EQ(entries[1].item->instanceID, rule.ruleData.instances[0].id);

    std::vector<RuleLoggerEventType> phases;
    for (const auto& entry : entries) {
        if (phases.empty() || phases.back() != entry.execution.type) {
            phases.push_back(entry.execution.type);
        }
    }
    // Condition entries come before the first action's, and no condition entry after it.
    const auto firstCondition =
        std::find(phases.begin(), phases.end(), RuleLoggerEventType::conditionEvaluated);
    const auto firstAction = std::find(phases.begin(), phases.end(), RuleLoggerEventType::actionStarted);
    ASSERT_NE(firstCondition, phases.end());
    ASSERT_NE(firstAction, phases.end());
    EXPECT_LT(firstCondition, firstAction);
    EXPECT_EQ(std::find(firstAction, phases.end(), RuleLoggerEventType::conditionEvaluated), phases.end());

    // The not-reached items in tree order, right before the end.
    const auto& last = entries.back();
    ASSERT_EQ(last.execution.type, RuleLoggerEventType::executionFinished);
    EXPECT_EQ(last.result.finishedResult()->outcome.reason().code, QStringLiteral("all_steps_completed"));
    const auto& notFired = entries[entries.size() - 3];
    const auto& notRun = entries[entries.size() - 2];
    EXPECT_EQ(notFired.item->instanceID, rule.ruleData.instances[1].id);
    EXPECT_EQ(notFired.item->details.at(QStringLiteral("itemStatusExplanation")).toJson(),
              QJsonValue(QStringLiteral("Trigger did not fire.")));
    EXPECT_EQ(notRun.item->instanceID, unreached.id);
    EXPECT_EQ(notRun.item->details.at(QStringLiteral("itemStatusExplanation")).toJson(),
              QJsonValue(QStringLiteral("Action was not executed.")));
}

TEST_F(RuleRuntimeTest, ARunsOpeningEntriesReadAsRecordedWhetherItsFirstActionWaitsOrEndsAtOnce) {
    using Type = RuleLoggerEventType;
    using Value = RuleLoggerLoggedValue;
    for (const bool waits : {true, false}) {
        SCOPED_TRACE(waits ? "the action waits" : "the action ends at once");
        RuleComponentInstance step = instanceOf(kStepKey);
        const AutomationRule rule = ruleWith({trigger(kLayout)}, {nodeOf(RuleNodeKind::action, {step})});
        AsyncEvent gate;
        // The step moves the clock before its first wait: what was recorded before it keeps the
        // time it was recorded at.
        behaviours->insert(
            step.id,
            [this, gate, waits](RuleActionContext context) -> QCoro::Task<RuleActionExecutionResult> {
                clock.advance(1s);
                if (waits) {
                    co_await gate.wait(context.cancellation);
                }
                co_return RuleActionExecutionResult{
                    {}, {}, RuleActionOutcome::succeeded({QStringLiteral("step_done"), {}})};
            });
        ASSERT_TRUE(reload({rule}));
        const QDateTime firedAt = clock.now();
        const QUuid run = fire(rule);
        gate.set();
        ASSERT_TRUE(waitForEnd(run));

        const auto entries = entriesOf(run);
        std::vector<Type> types;
        std::vector<qint64> steps;
        for (const auto& entry : entries) {
            types.push_back(entry.execution.type);
            steps.push_back(entry.execution.step);
        }
        ASSERT_EQ(types,
                  (std::vector<Type>{Type::executionStarted, Type::triggerReceived, Type::actionStarted,
                                     Type::actionFinished, Type::executionFinished}));
        EXPECT_EQ(steps, (std::vector<qint64>{1, 2, 3, 4, 5}));
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(RuleLoggerTimestampFormatter::shared().parse(entries[i].timestamp), firedAt) << i;
        }
        EXPECT_EQ(RuleLoggerTimestampFormatter::shared().parse(entries[3].timestamp), firedAt.addSecs(1));

        const RuleComponentInstance& fired = rule.ruleData.instances[0];
        const RuleLoggerItem& triggerItem = *entries[1].item;
        EXPECT_EQ(triggerItem.key, QString::fromLatin1(kLayout));
        EXPECT_EQ(triggerItem.instanceID, fired.id);
        EXPECT_EQ(triggerItem.index, 1);
        EXPECT_EQ(triggerItem.title, componentItemTitle(fired, fullCatalog));
        EXPECT_EQ(triggerItem.summary,
                  componentItemSummary(fired, RuleNodeKind::trigger, &rule.ruleData, fullCatalog, firedAt));
        EXPECT_EQ(triggerItem.details.at(QStringLiteral("operation")),
                  Value::string(QStringLiteral("handleTriggerEvent")));
        EXPECT_EQ(triggerItem.details.at(QStringLiteral("durationMs")), Value::integer(0));
        EXPECT_EQ(triggerItem.details.at(QStringLiteral("itemStatus")),
                  Value::string(QStringLiteral("succeeded")));
        EXPECT_EQ(entries[1].result.finishedResult()->outcome.reason().code,
                  QStringLiteral("trigger_received"));

        const RuleNode& actions = rule.ruleData.children[0];
        EXPECT_EQ(
            *entries[2].item,
            makeRuleLoggerItem(actions, step, 1, rule,
                               {{QStringLiteral("handlerOutcome"), Value::string(QStringLiteral("pending"))},
                                {QStringLiteral("itemStatus"), Value::string(QStringLiteral("running"))}},
                               fullCatalog, firedAt));
        EXPECT_EQ(entries[4].result.finishedResult()->outcome.reason().code,
                  QStringLiteral("all_steps_completed"));
    }
}

TEST_F(RuleRuntimeTest, ReloadingTheSameRulesCancelsAndResubscribesNothing) {
    AsyncEvent gate;
    const AutomationRule rule = gatedRule(gate);
    ASSERT_TRUE(reload({rule}));
    const auto run = fire(rule);
    const auto subscriptions = layout->subscriptionsHeld;
    const auto statuses = runtime->statuses();

    ASSERT_TRUE(reload({rule}));
    EXPECT_TRUE(runtime->executionSnapshotChangedRuleIDs().isEmpty());
    EXPECT_EQ(layout->subscriptionsHeld, subscriptions);
    EXPECT_EQ(runtime->statuses(), statuses);
    EXPECT_FALSE(active(run)->interruptionOutcome());
    gate.set();
    ASSERT_TRUE(waitForEnd(run));
    EXPECT_EQ(finalOutcome(run)->outcomeCase(), RuleExecutionOutcome::Case::succeeded);
}

TEST_F(RuleRuntimeTest, ChangesToARunningRuleEndItsRunsOnlyWhenWhatRunsChanged) {
    struct Case {
        const char* name;
        std::function<std::vector<AutomationRule>(AutomationRule)> change;
        std::optional<const char*> reason;
    };
    const std::vector<Case> cases{
        {"rename",
         [](AutomationRule r) {
             r.title = QStringLiteral("Renamed");
             return std::vector{r};
         },
         std::nullopt},
        {"edit",
         [](AutomationRule r) {
             r.ruleData.children[0].title = QStringLiteral("Edited");
             return std::vector{r};
         },
         "rule_configuration_changed"},
        {"delete", [](AutomationRule) { return std::vector<AutomationRule>{}; }, "rule_removed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AsyncEvent gate;
        const AutomationRule rule = gatedRule(gate);
        ASSERT_TRUE(reload({rule}));
        const auto run = fire(rule);
        ASSERT_TRUE(spin([&] { return store.executionStatus(rule.id, run).has_value(); }));

        ASSERT_TRUE(reload(c.change(rule)));
        if (c.reason) {
            ASSERT_TRUE(waitForEnd(run));
            const auto outcome = finalOutcome(run);
            ASSERT_TRUE(outcome);
            EXPECT_EQ(outcome->outcomeCase(), RuleExecutionOutcome::Case::cancelled);
            EXPECT_EQ(outcome->reason().code, QString::fromLatin1(*c.reason));
            EXPECT_TRUE(
                spin([&] { return !store.snapshot(rule.id) && !store.executionStatus(rule.id, run); }));
        } else {
            EXPECT_FALSE(active(run)->interruptionOutcome());
            gate.set();
            ASSERT_TRUE(waitForEnd(run));
            EXPECT_EQ(finalOutcome(run)->outcomeCase(), RuleExecutionOutcome::Case::succeeded);
        }
        gate.set();
        ASSERT_TRUE(reload({}));
    }
}

TEST_F(RuleRuntimeTest, ArmingStatusesTellWhyARuleDoesNotListen) {
    makeRuntime({Answer::throwOwnFailure}, {Answer::throwOtherError});
    const AutomationRule noAction = ruleWith({trigger(kLayout)}, {});
    const AutomationRule bothFail = ruleWith({trigger(kLayout), trigger(kAppearance)},
                                             {nodeOf(RuleNodeKind::action, {instanceOf(kStepKey)})});
    const AutomationRule noProvider = ruleWith({trigger(TriggerKeys::systemWake.data())},
                                               {nodeOf(RuleNodeKind::action, {instanceOf(kStepKey)})});
    ASSERT_TRUE(reload({noAction, bothFail, noProvider}));

    const auto& statuses = runtime->statuses();
    EXPECT_FALSE(runtime->triggerIndex().rulesByID.contains(noAction.id));
    EXPECT_FALSE(statuses[noAction.id].isListening);
    EXPECT_EQ(statuses[noAction.id].lastErrorCode, QStringLiteral("rule_invalid"));
    // "...appearance-changed" sorts before "...display-layout-changed".
    EXPECT_EQ(statuses[bothFail.id].lastErrorCode, QStringLiteral("provider_reconcile_failed"));
    EXPECT_FALSE(statuses[bothFail.id].isListening);
    EXPECT_EQ(statuses[noProvider.id].lastErrorCode, QStringLiteral("provider_not_registered"));
}

TEST_F(RuleRuntimeTest, TheFirstReloadWaitsForThePermissionRefreshAtMostTwoSeconds) {
    AsyncEvent refreshed;
    int refreshes = 0;
    makeRuntime({}, {}, [&]() -> QCoro::Task<void> {
        ++refreshes;
        co_await refreshed.wait();
    });
    const AutomationRule rule =
        ruleWith({trigger(kLayout)}, {nodeOf(RuleNodeKind::action, {instanceOf(kStepKey)})});
    TaskProbe<bool> first(runtime->apply(RuleHandOver::wholeList(sharedRules({rule}))));
    clock.advance(1999ms);
    EXPECT_FALSE(first.done());
    EXPECT_TRUE(layout->calls.empty());
    clock.advance(1ms);
    ASSERT_TRUE(spin([&] { return first.done(); }));
    EXPECT_TRUE(first.value());
    EXPECT_TRUE(runtime->statuses().value(rule.id).isListening);
    EXPECT_TRUE(reload({rule}));
    EXPECT_EQ(refreshes, 1);
    refreshed.set();
}

TEST_F(RuleRuntimeTest, ReloadsTakeTurnsAndOneForTheCurrentRulesReadsThemWhenItsTurnComes) {
    // The start's arming waits for the permission refresh, then for the desktop, while a
    // permission change asks for a reload of the current rules and an edit for another.
    AsyncEvent refreshed;
    makeRuntime({SimulatedTriggerProvider::Answer::waitForRelease}, {},
                [&]() -> QCoro::Task<void> { co_await refreshed.wait(); });
    const AutomationRule rule =
        ruleWith({trigger(kLayout)}, {nodeOf(RuleNodeKind::action, {instanceOf(kStepKey)})});
    TaskProbe<bool> first(runtime->apply(RuleHandOver::wholeList(sharedRules({rule}))));
    TaskProbe<bool> current(runtime->apply(RuleHandOver::heldRules()));
    refreshed.set();
    ASSERT_TRUE(spin([&] { return layout->calls.size() == 1; }));
    TaskProbe<bool> edited(runtime->apply(RuleHandOver::wholeList(sharedRules({rule}))));
    for (int turn = 0; turn < 20; ++turn) {
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(layout->calls.size(), 1u) << "a reload reconciled while another was under way";
    layout->release();
    ASSERT_TRUE(spin([&] { return first.done() && current.done() && edited.done(); }));
    EXPECT_TRUE(first.value());
    EXPECT_TRUE(current.value());
    EXPECT_TRUE(edited.value());
    for (const auto& call : layout->calls) {
        EXPECT_EQ(call.subscriptions, RuleTriggerSubscriptionKeySet{keyOf(rule)});
    }
    EXPECT_TRUE(runtime->statuses().value(rule.id).isListening);
}

TEST_F(RuleRuntimeTest, AnActionWithoutHandlerFailsTheRun) {
    const AutomationRule rule =
        ruleWith({trigger(kLayout)}, {nodeOf(RuleNodeKind::action, {instanceOf(kUnhandledKey)})});
    ASSERT_TRUE(reload({rule}));
    const auto run = fire(rule);
    ASSERT_TRUE(waitForEnd(run));
    const auto outcome = finalOutcome(run);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->outcomeCase(), RuleExecutionOutcome::Case::failed);
    ASSERT_TRUE(outcome->error());
    EXPECT_EQ(outcome->error()->stableCode, QStringLiteral("action_handler_unavailable"));
    EXPECT_EQ(runtime->statuses()[rule.id].lastErrorCode, QStringLiteral("action_handler_unavailable"));
}

TEST_F(RuleRuntimeTest, TheStartGateDecidesWhetherActionsRunAndWhichCardsShow) {
    struct Case {
        const char* name;
        RuleStartBehavior start;
        RuleNotificationBehavior notifications;
        bool hasScreen;
        bool pressRun;
        RuleExecutionOutcome::Case outcome;
        const char* reason;
        QStringList cards;
    };
    const std::vector<Case> cases{
        {"asks, user runs",
         RuleStartBehavior::askBeforeRunning,
         RuleNotificationBehavior::showNotifications,
         true,
         true,
         RuleExecutionOutcome::Case::succeeded,
         "all_steps_completed",
         {QStringLiteral("Rule Completed")}},
        {"asks, no screen",
         RuleStartBehavior::askBeforeRunning,
         RuleNotificationBehavior::showNotifications,
         false,
         false,
         RuleExecutionOutcome::Case::failed,
         "execution_failed",
         {}},
        {"silent",
         RuleStartBehavior::runAutomatically,
         RuleNotificationBehavior::staySilent,
         true,
         false,
         RuleExecutionOutcome::Case::succeeded,
         "all_steps_completed",
         {}},
        {"automatic, notifies",
         RuleStartBehavior::runAutomatically,
         RuleNotificationBehavior::showNotifications,
         true,
         false,
         RuleExecutionOutcome::Case::succeeded,
         "all_steps_completed",
         {QStringLiteral("Rule Started"), QStringLiteral("Rule Completed")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        presenter.hasScreen = c.hasScreen;
        presenter.statusTitles.clear();
        presenter.confirmations.clear();
        RuleComponentInstance step = instanceOf(kStepKey);
        bool stepRan = false;
        behaviours->insert(step.id, [&stepRan](RuleActionContext) -> QCoro::Task<RuleActionExecutionResult> {
            stepRan = true;
            co_return RuleActionExecutionResult{
                {}, {}, RuleActionOutcome::succeeded({QStringLiteral("step_done"), {}})};
        });
        AutomationRule rule = ruleWith({trigger(kLayout)}, {nodeOf(RuleNodeKind::action, {step})});
        rule.startBehavior = c.start;
        rule.notificationBehavior = c.notifications;
        ASSERT_TRUE(reload({rule}));
        const auto run = fire(rule);
        if (c.pressRun) {
            ASSERT_TRUE(spin([&] { return !presenter.confirmations.empty(); }));
            EXPECT_FALSE(stepRan);
            presenter.confirmations.front().run();
        }
        ASSERT_TRUE(waitForEnd(run));
        const auto outcome = finalOutcome(run);
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->outcomeCase(), c.outcome);
        EXPECT_EQ(outcome->reason().code, QString::fromLatin1(c.reason));
        EXPECT_EQ(stepRan, c.outcome == RuleExecutionOutcome::Case::succeeded);
        EXPECT_EQ(presenter.statusTitles, c.cards);
    }
}

TEST_F(RuleRuntimeTest, AFailedRunsCardSaysWhyOnOneLine) {
    const struct {
        const char* name;
        const char* code;
        const char* message;
        const char* reason;
    } cases[] = {
        {"the error's sentence", "shell_script_failed",
         "The script exited with status 3:\n  cannot reach the backup disk",
         "The script exited with status 3: cannot reach the backup disk"},
        // The log keeps the code; the card says what it means.
        {"a message that is only the code", "window_switcher_input_unavailable",
         "window_switcher_input_unavailable",
         "The window switcher could not take the keyboard, so no window was switched."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        presenter.statusTitles.clear();
        presenter.statusReasons.clear();
        RuleComponentInstance step = instanceOf(kStepKey);
        behaviours->insert(step.id, [c](RuleActionContext) -> QCoro::Task<RuleActionExecutionResult> {
            RuleLoggerErrorInfo error;
            error.type = QStringLiteral("mivo::RunShellScriptError");
            error.stableCode = QString::fromUtf8(c.code);
            error.message = QString::fromUtf8(c.message);
            co_return RuleActionExecutionResult{
                {},
                {},
                RuleActionOutcome::failed({QString::fromUtf8(c.code), {}}, std::move(error),
                                          RuleActionOutcome::FailureContinuation::stopExecution)};
        });
        AutomationRule rule = ruleWith({trigger(kLayout)}, {nodeOf(RuleNodeKind::action, {step})});
        rule.notificationBehavior = RuleNotificationBehavior::showNotifications;
        ASSERT_TRUE(reload({rule}));
        const auto run = fire(rule);
        ASSERT_TRUE(waitForEnd(run));
        EXPECT_EQ(presenter.statusTitles,
                  (QStringList{QStringLiteral("Rule Started"), QStringLiteral("Rule Failed")}));
        EXPECT_EQ(presenter.statusReasons, (QStringList{QString(), QString::fromUtf8(c.reason)}));
        const auto outcome = finalOutcome(run);
        ASSERT_TRUE(outcome && outcome->error());
        EXPECT_EQ(outcome->error()->message, QString::fromUtf8(c.message));
    }
}

// The declined run's snapshot holds the one heap string of its reason code; the runs and
// edits after it replace or clear that snapshot, and each must leave every holder of the code
// a reference of its own (the sanitizers see a missing one as a use after free).
TEST_F(RuleRuntimeTest, ADeclinedConfirmationLeavesASnapshotThatLaterRunsAndEditsReplace) {
    struct Decline {
        const char* reason;
        std::function<void()> answer;
    };
    const std::vector<Decline> declines{
        {"confirmation_cancelled",
         [this] {
             presenter.confirmations.back().cancel();
         }},
        {"confirmation_timed_out",
         [this] {
             clock.advance(RuleExecutionNotificationCoordinator::kConfirmationTimeout);
         }},
    };
    enum class Then { runConfirmed, declineAgain, editRule };
    for (const Decline& decline : declines) {
        for (const Then then : {Then::runConfirmed, Then::declineAgain, Then::editRule}) {
            SCOPED_TRACE(testing::Message() << decline.reason << ", then " << int(then));
            presenter.confirmations.clear();
            RuleComponentInstance step = instanceOf(kStepKey);
            AutomationRule rule = ruleWith({trigger(kLayout)}, {nodeOf(RuleNodeKind::action, {step})});
            rule.startBehavior = RuleStartBehavior::askBeforeRunning;
            ASSERT_TRUE(reload({rule}));

            const auto declined = fire(rule);
            ASSERT_TRUE(spin([&] { return presenter.confirmations.size() == 1; }));
            decline.answer();
            ASSERT_TRUE(waitForEnd(declined));
            ASSERT_TRUE(lastRunStatuses(rule, declined));
            const RuleExecutionSnapshot kept = *store.snapshot(rule.id);
            EXPECT_EQ(kept.outcome.outcomeCase(), RuleExecutionOutcome::Case::stopped);
            EXPECT_EQ(kept.outcome.reason().code, QString::fromLatin1(decline.reason));
            ASSERT_FALSE(kept.entries.empty());
            EXPECT_EQ(kept.entries.back().result.finishedResult()->outcome.reason().code,
                      QString::fromLatin1(decline.reason));

            switch (then) {
            case Then::runConfirmed:
            case Then::declineAgain: {
                // A later start, so that the next run's snapshot replaces the declined one.
                clock.advance(1s);
                const auto next = fire(rule);
                ASSERT_TRUE(spin([&] { return presenter.confirmations.size() == 2; }));
                if (then == Then::runConfirmed) {
                    presenter.confirmations.back().run();
                } else {
                    presenter.confirmations.back().cancel();
                }
                ASSERT_TRUE(waitForEnd(next));
                ASSERT_TRUE(lastRunStatuses(rule, next));
                EXPECT_EQ(store.snapshot(rule.id)->outcome.reason().code,
                          then == Then::runConfirmed ? QStringLiteral("all_steps_completed")
                                                     : QStringLiteral("confirmation_cancelled"));
                break;
            }
            case Then::editRule: {
                AutomationRule edited = rule;
                edited.ruleData.children[0].title = QStringLiteral("Edited");
                ASSERT_TRUE(reload({edited}));
                EXPECT_TRUE(spin([&] { return !store.snapshot(rule.id).has_value(); }));
                break;
            }
            }
            // The copy taken before still reads its own code after the store let go of it.
            EXPECT_EQ(kept.outcome.reason().code, QString::fromLatin1(decline.reason));
            EXPECT_EQ(finalOutcome(declined)->reason().code, QString::fromLatin1(decline.reason));
            ASSERT_TRUE(reload({}));
        }
    }
}

TEST_F(RuleRuntimeTest, ShutdownEndsRunsAndProvidersBeforeItReturns) {
    AsyncEvent gate;
    const AutomationRule rule = gatedRule(gate);
    ASSERT_TRUE(reload({rule}));
    const auto run = fire(rule);

    ASSERT_TRUE(spin([&] { return store.activity(rule.id, run).has_value(); }));

    shutdown();
    const auto outcome = finalOutcome(run);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->reason().code, QStringLiteral("runtime_shutdown"));
    // Every provider is handed an empty set before it is shut down, once.
    ASSERT_FALSE(layout->calls.empty());
    EXPECT_TRUE(layout->calls.back().subscriptions.isEmpty());
    EXPECT_TRUE(layout->subscriptionsHeld.isEmpty());
    EXPECT_EQ(layout->shutdownCount, 1);
    EXPECT_EQ(appearance->shutdownCount, 1);
    EXPECT_TRUE(runtime->triggerIndex().ruleIDsBySubscriptionKey.isEmpty());
    EXPECT_TRUE(runtime->statuses().isEmpty());
    EXPECT_TRUE(runtime->currentRules().empty());
    // The run left no last-run snapshot and no live activity.
    EXPECT_TRUE(spin([&] { return !store.activity(rule.id, run) && !store.snapshot(rule.id); }));
    EXPECT_FALSE(runTask(runtime->apply(RuleHandOver::wholeList(sharedRules({rule})))));
    runTask(runtime->shutdown());
    EXPECT_EQ(layout->shutdownCount, 1);
}

TEST_F(RuleRuntimeTest, ShutdownWaitsAtMostTwoSecondsForARunThatIgnoresItsCancellation) {
    AsyncEvent gate;
    RuleComponentInstance stubborn = instanceOf(kStepKey);
    behaviours->insert(stubborn.id, [gate](RuleActionContext) -> QCoro::Task<RuleActionExecutionResult> {
        co_await gate.wait();
        co_return RuleActionExecutionResult{
            {}, {}, RuleActionOutcome::succeeded({QStringLiteral("step_done"), {}})};
    });
    const AutomationRule rule = ruleWith({trigger(kLayout)}, {nodeOf(RuleNodeKind::action, {stubborn})});
    ASSERT_TRUE(reload({rule}));
    const auto run = fire(rule);
    ASSERT_TRUE(
        spin([&] { return showsLive(rule, run, itemOf(rule, 0), RuleExecutionItemStatus::running); }));

    TaskProbe<void> probe(runtime->shutdown());
    const auto settle = [] {
        detail::spinUntil([] { return false; }, 50ms);
    };
    settle();
    clock.advance(1999ms);
    settle();
    EXPECT_FALSE(probe.done());
    clock.advance(1ms);
    ASSERT_TRUE(spin([&] { return probe.done(); }));
    EXPECT_EQ(layout->shutdownCount, 1);
    // The run still ends with the shutdown's request once its step returns.
    gate.set();
    ASSERT_TRUE(waitForEnd(run));
    EXPECT_EQ(finalOutcome(run)->reason().code, QStringLiteral("runtime_shutdown"));
}

TEST_F(RuleRuntimeTest, ARunLastsWhatTheContinuousClockSaysWhenTheWallClockGoesBack) {
    AsyncEvent gate;
    const AutomationRule rule = gatedRule(gate);
    ASSERT_TRUE(reload({rule}));
    const auto run = fire(rule);
    ASSERT_TRUE(
        spin([&] { return showsLive(rule, run, itemOf(rule, 0), RuleExecutionItemStatus::running); }));
    clock.advance(1500ms);
    clock.setWallTime(clock.now().addSecs(-3600));
    gate.set();
    ASSERT_TRUE(waitForEnd(run));
    const auto entries = entriesOf(run);
    ASSERT_FALSE(entries.empty());
    ASSERT_TRUE(entries.back().result.finishedResult());
    EXPECT_EQ(entries.back().result.finishedResult()->durationMs, 1500);
}

TEST_F(RuleRuntimeTest, TheUserStopsOneRunOfTheRuleAndItsRunningStepShowsStopped) {
    AsyncEvent gate;
    const AutomationRule rule = gatedRule(gate);
    ASSERT_TRUE(reload({rule}));
    const auto run = fire(rule);
    const RuleExecutionItemID step = itemOf(rule, 0);
    ASSERT_TRUE(spin([&] { return showsLive(rule, run, step, RuleExecutionItemStatus::running); }));

    // A request that names another rule, or no active run, changes nothing.
    runTask(runtime->stopExecution(QUuid::createUuid(), run));
    runTask(runtime->stopExecution(rule.id, QUuid::createUuid()));
    EXPECT_FALSE(active(run)->interruptionOutcome());

    runTask(runtime->stopExecution(rule.id, run));
    runTask(runtime->stopExecution(rule.id, run));
    ASSERT_TRUE(waitForEnd(run));
    const auto outcome = finalOutcome(run);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->outcomeCase(), RuleExecutionOutcome::Case::stopped);
    EXPECT_EQ(outcome->reason().code, QStringLiteral("stopped_by_user"));
    const auto statuses = lastRunStatuses(rule, run);
    ASSERT_TRUE(statuses);
    EXPECT_EQ(statuses->value(step), RuleExecutionItemStatus::stopped);
    EXPECT_TRUE(notReachedInstances(run).empty());
}

TEST_F(RuleRuntimeTest, AStopDuringTheConditionsEndsTheRunWithTheStatusesShownLive) {
    struct Case {
        const char* name;
        std::function<QCoro::Task<void>(const QUuid& ruleID, const QUuid& run)> stop;
        const char* reason;
    };
    const std::vector<Case> cases{
        {"by the user",
         [this](const QUuid& ruleID, const QUuid& run) { return runtime->stopExecution(ruleID, run); },
         "stopped_by_user"},
        {"by a rule",
         [this](const QUuid& ruleID, const QUuid&) -> QCoro::Task<void> {
             co_await runtime->stopRule(ruleID, std::nullopt);
         },
         "stopped_by_rule"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AsyncEvent gate;
        evaluator.gate = gate;
        RuleComponentInstance condition = conditionOn("common.clipboard-text", RuleValueOperator::equals,
                                                      RuleComponentValue::string(QStringLiteral("a")));
        evaluator.passing = {condition.id};
        RuleComponentInstance step = instanceOf(kStepKey);
        const AutomationRule rule =
            ruleWith({trigger(kLayout)},
                     {nodeOf(RuleNodeKind::condition, {condition}, {nodeOf(RuleNodeKind::action, {step})})});
        ASSERT_TRUE(reload({rule}));
        const auto run = fire(rule);
        const RuleExecutionItemID conditionItem = itemOf(rule, 0);
        ASSERT_TRUE(
            spin([&] { return showsLive(rule, run, conditionItem, RuleExecutionItemStatus::running); }));

        runTask(c.stop(rule.id, run));
        ASSERT_TRUE(
            spin([&] { return showsLive(rule, run, conditionItem, RuleExecutionItemStatus::stopped); }));
        gate.set();
        ASSERT_TRUE(waitForEnd(run));

        const auto outcome = finalOutcome(run);
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->reason().code, QString::fromLatin1(c.reason));
        // The condition the stop interrupted is not reported as never evaluated; the step is.
        EXPECT_EQ(notReachedInstances(run), std::vector<QUuid>{step.id});
        const auto statuses = lastRunStatuses(rule, run);
        ASSERT_TRUE(statuses);
        EXPECT_EQ(statuses->value(conditionItem), RuleExecutionItemStatus::stopped);
    }
}

TEST_F(RuleRuntimeTest, ARuleControlStopEndsEveryOtherRunOfTheRuleAndSparesTheAskingOne) {
    AsyncEvent gate;
    const AutomationRule rule = gatedRule(gate);
    ASSERT_TRUE(reload({rule}));
    const auto first = fire(rule);
    ASSERT_TRUE(layout->yield(keyOf(rule)));
    ASSERT_TRUE(spin([&] { return runtime->executionCoordinator().activeExecutions(rule.id).size() == 2; }));
    const auto asking = runtime->executionCoordinator().activeExecutions(rule.id)[1]->id();
    ASSERT_NE(asking, first);
    const RuleExecutionItemID step = itemOf(rule, 0);
    ASSERT_TRUE(spin([&] { return showsLive(rule, first, step, RuleExecutionItemStatus::running); }));

    EXPECT_EQ(runTask(runtime->stopRule(QUuid::createUuid(), asking)), (RuleStopResult{0, false}));
    EXPECT_EQ(runTask(runtime->stopRule(rule.id, asking)), (RuleStopResult{2, true}));
    ASSERT_TRUE(waitForEnd(first));
    EXPECT_EQ(finalOutcome(first)->reason().code, QStringLiteral("stopped_by_rule"));
    const auto statuses = lastRunStatuses(rule, first);
    ASSERT_TRUE(statuses);
    EXPECT_EQ(statuses->value(step), RuleExecutionItemStatus::stopped);

    ASSERT_TRUE(active(asking));
    EXPECT_FALSE(active(asking)->interruptionOutcome());
    gate.set();
    ASSERT_TRUE(waitForEnd(asking));
    EXPECT_EQ(finalOutcome(asking)->reason().code, QStringLiteral("all_steps_completed"));
}

TEST_F(RuleRuntimeTest, ABurstOfRunsStartsOneRunPerTurnOfTheMainLoop) {
    AsyncEvent gate;
    const std::vector<AutomationRule> rules{gatedRule(gate), gatedRule(gate), gatedRule(gate)};
    ASSERT_TRUE(reload(rules));
    const auto activeCount = [&] {
        size_t count = 0;
        for (const AutomationRule& rule : rules) {
            count += runtime->executionCoordinator().activeExecutions(rule.id).size();
        }
        return count;
    };

    // One event for three rules: the first starts at once, the others on the turns after.
    ASSERT_TRUE(layout->yield(keyOf(rules[0])));
    EXPECT_EQ(activeCount(), 1u);
    EXPECT_EQ(runtime->executionCoordinator().activeExecutions(rules[0].id).size(), 1u);
    ASSERT_TRUE(spin([&] { return activeCount() == 3; }));
    // The last start's turn ends on the loop's next call, which the spin may not have reached.
    QCoreApplication::sendPostedEvents();

    // A rule stopped while its next run waits for its turn does not start that run.
    ASSERT_TRUE(layout->yield(keyOf(rules[0])));
    EXPECT_EQ(activeCount(), 4u);
    EXPECT_EQ(runTask(runtime->stopRule(rules[1].id, std::nullopt)), (RuleStopResult{1, false}));
    ASSERT_TRUE(spin([&] {
        return runtime->executionCoordinator().activeExecutions(rules[2].id).size() == 2 &&
               runtime->executionCoordinator().activeExecutions(rules[1].id).empty();
    }));
    gate.set();
    ASSERT_TRUE(spin([&] { return activeCount() == 0; }));
}

TEST_F(RuleRuntimeTest, SubscriptionFailuresAreReportedAsHandledErrors) {
    makeRuntime({Answer::throwOwnFailure});
    const AutomationRule onLayout =
        ruleWith({trigger(kLayout)}, {nodeOf(RuleNodeKind::action, {instanceOf(kStepKey)})});
    ASSERT_TRUE(reload({onLayout}));
    QList<HandledErrorEvent> events = reports();
    ASSERT_EQ(events.size(), 1);
    const auto tags = [](const HandledErrorEvent& event) {
        return event.metadata.value(QStringLiteral("tags"));
    };
    EXPECT_EQ(events[0].error.localizedDescription, QStringLiteral("Handled app error"));
    EXPECT_EQ(events[0].groupingHash, QStringLiteral("trigger_subscription:reconcile:observer_failed"));
    const TelemetryProperties expected{{"error_scope", QStringLiteral("trigger_subscription")},
                                       {"operation", QStringLiteral("reconcile")},
                                       {"error_code", QStringLiteral("observer_failed")},
                                       {"error_type", QStringLiteral("mivo::RuleTriggerReconcileFailure")},
                                       {"component_key", QString::fromLatin1(kLayout)}};
    EXPECT_EQ(tags(events[0]), expected);
    EXPECT_EQ(events[0].metadata.value(QStringLiteral("diagnostics")).value(QStringLiteral("error_message")),
              TelemetryValue(QStringLiteral("observer_failed")));

    // A broken stream: every rule listening through it shows the code; a rule that also
    // listens through an active provider still listens.
    const AutomationRule onBoth = ruleWith({trigger(kLayout), trigger(kAppearance)},
                                           {nodeOf(RuleNodeKind::action, {instanceOf(kStepKey)})});
    ASSERT_TRUE(reload({onLayout, onBoth}));
    ASSERT_TRUE(runtime->statuses().value(onLayout.id).isListening);
    layout->endStream();
    ASSERT_TRUE(spin([&] {
        return runtime->statuses().value(onLayout.id).lastErrorCode ==
               QStringLiteral("provider_stream_ended");
    }));
    EXPECT_FALSE(runtime->statuses().value(onLayout.id).isListening);
    EXPECT_EQ(runtime->statuses().value(onBoth.id).lastErrorCode, QStringLiteral("provider_stream_ended"));
    EXPECT_TRUE(runtime->statuses().value(onBoth.id).isListening);
    events = reports();
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[1].groupingHash,
              QStringLiteral("trigger_subscription:provider_stream_ended:provider_stream_ended"));
    EXPECT_EQ(tags(events[1]).value(QStringLiteral("component_key")),
              TelemetryValue(QString::fromLatin1(kLayout)));
}

TEST_F(RuleRuntimeTest, TheTriggerEntryNamesTheApplicationFromThePrefixedPayloadKeys) {
    const AutomationRule rule =
        ruleWith({trigger(kLayout)}, {nodeOf(RuleNodeKind::action, {instanceOf(kStepKey)})});
    ASSERT_TRUE(reload({rule}));
    const RuleComponentKey component{QString::fromLatin1(kLayout)};
    ASSERT_TRUE(layout->eventStream()->yield(RuleTriggerEvent::make(
        component, keyOf(rule), clock.now(),
        {{QStringLiteral("appName"), RuleComponentValue::string(QStringLiteral("Files"))},
         {QStringLiteral("bundleID"), RuleComponentValue::integer(7)},
         {QStringLiteral("path"), RuleComponentValue::string(QStringLiteral("/home/a"))}})));
    std::optional<QUuid> run;
    ASSERT_TRUE(spin([&] {
        if (const auto snapshot = store.snapshot(rule.id)) {
            run = snapshot->executionID;
        }
        return run.has_value();
    }));
    const auto entries = entriesOf(*run);
    ASSERT_GE(entries.size(), 2u);
    ASSERT_EQ(entries[1].execution.type, RuleLoggerEventType::triggerReceived);
    const RuleLoggerDetails& details = entries[1].item->details;
    ASSERT_TRUE(details.contains(QStringLiteral("appName")));
    EXPECT_EQ(details.at(QStringLiteral("appName")).toJson(), QJsonValue(QStringLiteral("Files")));
    // Only a text is copied, and no other value.
    EXPECT_FALSE(details.contains(QStringLiteral("bundleID")));
    EXPECT_FALSE(details.contains(QStringLiteral("path")));
    const QString prefix = QString::fromLatin1(kLayout) + QLatin1Char('.');
    EXPECT_EQ(details.at(QStringLiteral("payloadKeys")).toJson(),
              QJsonValue(QJsonArray{prefix + QStringLiteral("appName"), prefix + QStringLiteral("bundleID"),
                                    prefix + QStringLiteral("path")}));
}

TEST_F(RuleRuntimeTest, AReloadFindsTheValidityAgainOnceTheTreeThePermissionsOrTheRuleIdentifiersChanged) {
    bool accessibility = true;
    makeRuntimeWithAccessibility(accessibility);
    const AutomationRule watching = watchingFocusedWindow();
    const AutomationRule target = stepRule(kLayout, QStringLiteral("Target"));
    const AutomationRule stopping =
        ruleWith({trigger(kLayout)},
                 {nodeOf(RuleNodeKind::action,
                         {instanceOf(RuleComponentKey(QStringLiteral("action.control.stop-rule")),
                                     {{QStringLiteral("targetRuleID"),
                                       RuleComponentValue::string(uuidText(target.id))}})})},
                 QStringLiteral("Stopping"));
    const AutomationRule edited = stepRule(kLayout, QStringLiteral("Edited"));
    AutomationRule emptied = edited;
    emptied.ruleData.children.front().instances.clear();

    const auto invalidRules = [&](const std::vector<AutomationRule>& rules) {
        QStringList invalid;
        for (const AutomationRule& rule : rules) {
            const RuleRuntimeStatus status = runtime->statuses().value(rule.id);
            EXPECT_NE(status.isListening, status.lastErrorCode == QStringLiteral("rule_invalid"))
                << rule.title.toStdString();
            if (!status.isListening) {
                invalid.append(rule.title);
            }
        }
        return invalid;
    };
    const std::vector<AutomationRule> all{watching, target, stopping, edited};
    ASSERT_TRUE(reload(all));
    EXPECT_EQ(invalidRules(all), QStringList());

    accessibility = false;
    ASSERT_TRUE(reload(all));
    EXPECT_EQ(invalidRules(all), QStringList{QStringLiteral("Watching")});

    accessibility = true;
    const std::vector<AutomationRule> withoutTarget{watching, stopping, edited};
    ASSERT_TRUE(reload(withoutTarget));
    EXPECT_EQ(invalidRules(withoutTarget), QStringList{QStringLiteral("Stopping")});

    // The store vouches for the edit; the next reload validates the tree it now holds.
    runTask(runtime->apply(RuleHandOver{.rules = sharedRules({watching, stopping, emptied}),
                                        .editedValidity = {{emptied.id, true}}}));
    EXPECT_TRUE(runtime->triggerIndex().rulesByID.contains(emptied.id));
    const std::vector<AutomationRule> afterEdit{watching, target, stopping, emptied};
    ASSERT_TRUE(reload(afterEdit));
    EXPECT_EQ(invalidRules(afterEdit), QStringList{QStringLiteral("Edited")});
}

TEST_F(RuleRuntimeTest, TheStoresValidityCountsOnlyUnderThePermissionStatesItWasFoundUnder) {
    bool accessibility = true;
    makeRuntimeWithAccessibility(accessibility);
    const AutomationRule watching = watchingFocusedWindow();
    const std::vector<AutomationRule> rules{watching};
    const auto listens = [&](RuleStoreValidity validity) {
        EXPECT_TRUE(
            runTask(runtime->apply(RuleHandOver::wholeList(sharedRules(rules), std::move(validity)))));
        return runtime->statuses().value(watching.id).isListening;
    };

    // The store validated before the permission was withdrawn: the runtime validates again.
    accessibility = false;
    EXPECT_FALSE(listens({QStringLiteral("ax:allowed"), {watching.id}}));
    // A rule the store found invalid (it also checks Shortcut names) is validated again.
    accessibility = true;
    EXPECT_TRUE(listens({QStringLiteral("ax:allowed"), {}}));
    // One it found valid under the states of the reload is taken as valid.
    accessibility = false;
    EXPECT_TRUE(listens({QStringLiteral("ax:denied"), {watching.id}}));
}

/// Shared versions of `rules`, as the store's coordinator hands them over.
SharedAutomationRules sharedVersionsOf(const std::vector<AutomationRule>& rules) {
    SharedAutomationRules versions;
    for (const AutomationRule& rule : rules) {
        versions.push_back(std::make_shared<const AutomationRule>(rule));
    }
    return versions;
}

TEST_F(RuleRuntimeTest, ReArmingAnEditedRuleTouchesOnlyItAndTheProvidersWhoseKeysItChanged) {
    // First and Second share the layout key; Shown alone listens to the appearance.
    const AutomationRule first = stepRule(kLayout, QStringLiteral("First"));
    const AutomationRule second = stepRule(kLayout, QStringLiteral("Second"));
    const AutomationRule shown = stepRule(kAppearance, QStringLiteral("Shown"));
    const RuleTriggerSubscriptionKey layoutKey = keyOf(first);
    const RuleTriggerSubscriptionKey appearanceKey = keyOf(shown);
    const auto off = [](AutomationRule rule) {
        rule.isEnabled = false;
        return rule;
    };
    AutomationRule retitled = first;
    retitled.title = QStringLiteral("Retitled");
    AutomationRule emptied = first;
    emptied.ruleData.children.clear();

    struct Step {
        const char* edit;
        std::vector<AutomationRule> rules;
        QUuid edited;
        /// What each provider was handed, one entry per call.
        std::vector<RuleTriggerSubscriptionKeySet> layoutCalls;
        std::vector<RuleTriggerSubscriptionKeySet> appearanceCalls;
        QList<QUuid> onLayout;
        std::optional<QString> editedError;
    };
    const std::vector<Step> steps{
        {"the only rule of a provider switched off",
         {first, second, off(shown)},
         shown.id,
         {},
         {{}},
         {first.id, second.id},
         std::nullopt},
        {"switched on again",
         {first, second, shown},
         shown.id,
         {},
         {{appearanceKey}},
         {first.id, second.id},
         std::nullopt},
        {"a rule sharing its key switched off",
         {off(first), second, shown},
         first.id,
         {},
         {},
         {second.id},
         std::nullopt},
        {"switched on again, in its place",
         {first, second, shown},
         first.id,
         {},
         {},
         {first.id, second.id},
         std::nullopt},
        {"retitled, under the same key",
         {retitled, second, shown},
         first.id,
         {},
         {},
         {first.id, second.id},
         std::nullopt},
        {"no action left",
         {emptied, second, shown},
         first.id,
         {},
         {},
         {second.id},
         QStringLiteral("rule_invalid")},
    };
    // Each edit in the whole list, then the edited rule alone.
    for (const bool alone : {false, true}) {
        SCOPED_TRACE(alone ? "the edited rule alone" : "the whole list");
        ASSERT_TRUE(reload({first, second, shown}));
        const UuidHash<RuleRuntimeStatus> armed = runtime->statuses();
        for (const Step& step : steps) {
            SCOPED_TRACE(step.edit);
            layout->calls.clear();
            appearance->calls.clear();
            SharedAutomationRules handed = sharedVersionsOf(step.rules);
            const UuidHash<bool> validity{{step.edited, !step.editedError}};
            if (alone) {
                std::erase_if(handed,
                              [&](const SharedAutomationRule& rule) { return rule->id != step.edited; });
                ASSERT_TRUE(runTask(runtime->apply(
                    RuleHandOver{.rules = handed, .editsOnly = true, .editedValidity = validity})));
            } else {
                ASSERT_TRUE(
                    runTask(runtime->apply(RuleHandOver{.rules = handed, .editedValidity = validity})));
            }
            std::vector<RuleTriggerSubscriptionKeySet> layoutCalls, appearanceCalls;
            for (const auto& call : layout->calls) {
                layoutCalls.push_back(call.subscriptions);
            }
            for (const auto& call : appearance->calls) {
                appearanceCalls.push_back(call.subscriptions);
            }
            EXPECT_EQ(layoutCalls, step.layoutCalls);
            EXPECT_EQ(appearanceCalls, step.appearanceCalls);
            EXPECT_EQ(runtime->triggerIndex().ruleIDsBySubscriptionKey.value(layoutKey), step.onLayout);
            // Every other rule keeps the status it had; the edited one has one exactly while enabled.
            for (const AutomationRule& rule : step.rules) {
                if (rule.id == step.edited) {
                    ASSERT_EQ(runtime->statuses().contains(rule.id), rule.isEnabled);
                    if (rule.isEnabled) {
                        EXPECT_EQ(runtime->statuses().value(rule.id).lastErrorCode, step.editedError);
                        EXPECT_EQ(runtime->statuses().value(rule.id).isListening, !step.editedError);
                    }
                } else {
                    EXPECT_EQ(runtime->statuses().value(rule.id), armed.value(rule.id))
                        << rule.title.toStdString();
                }
            }
            // Runs start from the index's version of the rule: the one handed over.
            const auto indexed = runtime->triggerIndex().rulesByID.value(step.edited);
            const AutomationRule& edited =
                *std::find_if(step.rules.begin(), step.rules.end(),
                              [&](const auto& rule) { return rule.id == step.edited; });
            EXPECT_EQ(indexed != nullptr, edited.isEnabled && !step.editedError);
            if (indexed) {
                EXPECT_EQ(*indexed, edited);
            }
            EXPECT_EQ(runtime->currentRules(), step.rules);
        }
    }
}

TEST_F(RuleRuntimeTest, AWholeListIsJudgedAgainstTheHeldRules) {
    // First and Second share the layout key; Shown alone listens to the appearance.
    const AutomationRule first = stepRule(kLayout, QStringLiteral("First"));
    const AutomationRule second = stepRule(kLayout, QStringLiteral("Second"));
    const AutomationRule shown = stepRule(kAppearance, QStringLiteral("Shown"));
    const auto edited = [](AutomationRule rule, const std::function<void(AutomationRule&)>& edit) {
        edit(rule);
        return rule;
    };
    struct Case {
        const char* edit;
        std::vector<AutomationRule> rules;
        /// How often each provider was asked.
        size_t layoutCalls;
        size_t appearanceCalls;
    };
    const std::vector<Case> cases{
        // Nothing that changes how a rule is armed asks a provider.
        {"the title",
         {edited(first, [](AutomationRule& r) { r.title = QStringLiteral("Renamed"); }), second, shown},
         0,
         0},
        {"the metadata",
         {edited(first, [](AutomationRule& r) { r.metadata.rootOrder = 4.0; }), second, shown},
         0,
         0},
        {"the start behaviour",
         {edited(first, [](AutomationRule& r) { r.startBehavior = RuleStartBehavior::askBeforeRunning; }),
          second, shown},
         0,
         0},
        {"an action's node",
         {edited(first, [](AutomationRule& r) { r.ruleData.children[0].title = QStringLiteral("Wait"); }),
          second, shown},
         0,
         0},
        // A rule armed otherwise is armed anew alone: only the provider whose keys changed hears.
        {"the only rule of a provider on another trigger",
         {first, second, edited(shown, [](AutomationRule& r) { r.ruleData.instances = {trigger(kLayout)}; })},
         0,
         1},
        {"the only rule of a provider switched off",
         {first, second, edited(shown, [](AutomationRule& r) { r.isEnabled = false; })},
         0,
         1},
        // Rules that came, went or moved: every provider is reconciled again.
        {"the order", {second, first, shown}, 1, 1},
        {"a rule gone", {first, shown}, 1, 1},
        {"a rule added", {first, second, shown, stepRule(kLayout, QStringLiteral("Added"))}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit);
        ASSERT_TRUE(reload({first, second, shown}));
        layout->calls.clear();
        appearance->calls.clear();
        ASSERT_TRUE(runTask(runtime->apply(RuleHandOver::wholeList(sharedVersionsOf(c.rules)))));
        EXPECT_EQ(layout->calls.size(), c.layoutCalls);
        EXPECT_EQ(appearance->calls.size(), c.appearanceCalls);
        EXPECT_EQ(runtime->currentRules(), c.rules);
        for (const AutomationRule& rule : c.rules) {
            EXPECT_EQ(runtime->statuses().contains(rule.id), rule.isEnabled) << rule.title.toStdString();
            EXPECT_EQ(runtime->statuses().value(rule.id).isListening, rule.isEnabled)
                << rule.title.toStdString();
            if (rule.isEnabled) {
                EXPECT_EQ(*runtime->triggerIndex().rulesByID.value(rule.id), rule) << "runs start from it";
            }
        }
    }
}

TEST_F(RuleRuntimeTest, AnEditHandedOverAloneTakesTheHeldRulesPlaceOrNothing) {
    const AutomationRule first = stepRule(kLayout, QStringLiteral("First"));
    const AutomationRule second = stepRule(kLayout, QStringLiteral("Second"));
    ASSERT_TRUE(reload({first, second}));
    const QList<QUuid> onLayout = runtime->triggerIndex().ruleIDsBySubscriptionKey.value(keyOf(first));

    AutomationRule retitled = first;
    retitled.title = QStringLiteral("Retitled");
    EXPECT_TRUE(runTask(runtime->apply(RuleHandOver{
        .rules = sharedVersionsOf({retitled}), .editsOnly = true, .editedValidity = {{first.id, true}}})));
    EXPECT_EQ(runtime->currentRules(), (std::vector<AutomationRule>{retitled, second}));
    EXPECT_EQ(*runtime->currentRule(first.id), retitled);
    ASSERT_TRUE(runtime->triggerIndex().rulesByID.contains(first.id));
    EXPECT_EQ(*runtime->triggerIndex().rulesByID.value(first.id), retitled);
    EXPECT_EQ(runtime->triggerIndex().ruleIDsBySubscriptionKey.value(keyOf(first)), onLayout);

    // A rule the runtime does not hold, or holds twice, takes no place: nothing changes, also
    // once the arming, not put right, falls back on reloads.
    const AutomationRule stranger = stepRule(kLayout, QStringLiteral("Stranger"));
    EXPECT_FALSE(runTask(runtime->apply(RuleHandOver{
        .rules = sharedVersionsOf({stranger}), .editsOnly = true, .editedValidity = {{stranger.id, true}}})));
    EXPECT_FALSE(runTask(runtime->apply(RuleHandOver{.rules = sharedVersionsOf({stranger}),
                                                     .editsOnly = true,
                                                     .editedValidity = {{stranger.id, false}}})));
    EXPECT_EQ(runtime->currentRules(), (std::vector<AutomationRule>{retitled, second}));
    EXPECT_FALSE(runtime->triggerIndex().rulesByID.contains(stranger.id));
    ASSERT_TRUE(reload({retitled, second, retitled}));
    EXPECT_FALSE(runTask(runtime->apply(RuleHandOver{
        .rules = sharedVersionsOf({first}), .editsOnly = true, .editedValidity = {{first.id, true}}})));
    EXPECT_EQ(runtime->currentRules(), (std::vector<AutomationRule>{retitled, second, retitled}));
}

TEST_F(RuleRuntimeTest, ReArmingShowsAProvidersNewFailureAndReloadsWhatIsNoSingleEdit) {
    // The appearance provider takes the first set (none) and refuses the second.
    makeRuntime({}, {Answer::succeed, Answer::throwOwnFailure});
    const AutomationRule onLayout = stepRule(kLayout, QStringLiteral("Layout"));
    AutomationRule both = stepRule(kLayout, QStringLiteral("Both"));
    ASSERT_TRUE(reload({onLayout, both}));
    const RuleRuntimeStatus layoutStatus = runtime->statuses().value(onLayout.id);

    // Both now listens to the appearance too, whose provider refuses its first key.
    both.ruleData.instances.push_back(trigger(kAppearance));
    ASSERT_TRUE(runTask(runtime->apply(
        RuleHandOver{.rules = sharedVersionsOf({onLayout, both}), .editedValidity = {{both.id, true}}})));
    EXPECT_EQ(appearance->calls.size(), 2u);
    EXPECT_EQ(layout->calls.size(), 1u) << "only the reload reconciled the layout provider";
    EXPECT_EQ(runtime->statuses().value(both.id).lastErrorCode, QStringLiteral("observer_failed"));
    EXPECT_TRUE(runtime->statuses().value(both.id).isListening) << "it still hears the layout";
    EXPECT_EQ(runtime->statuses().value(onLayout.id), layoutStatus);
    ASSERT_TRUE(spin([&] { return store.triggerFailures().contains(both.id); }));
    EXPECT_EQ(reports().size(), 1) << "the failure is reported as a reload reports it";

    // A rule added is no single edit: every provider is reconciled again.
    const AutomationRule added = stepRule(kLayout, QStringLiteral("Added"));
    ASSERT_TRUE(runTask(runtime->apply(
        RuleHandOver{.rules = sharedVersionsOf({onLayout, both, added}), .editedValidity = {}})));
    EXPECT_EQ(layout->calls.size(), 2u);
    EXPECT_EQ(appearance->calls.size(), 3u);
    EXPECT_EQ(runtime->statuses().value(both.id).lastErrorCode, std::nullopt)
        << "the provider took its set at the reload";
    EXPECT_TRUE(runtime->statuses().value(added.id).isListening);
}

TEST_F(RuleRuntimeTest, ReArmingReloadsUnderOtherPermissionStates) {
    bool accessibility = true;
    makeRuntimeWithAccessibility(accessibility);
    const AutomationRule watching = watchingFocusedWindow();
    AutomationRule other =
        ruleWith({trigger(kAppearance)}, {nodeOf(RuleNodeKind::action, {instanceOf(kStepKey)})});
    ASSERT_TRUE(reload({watching, other}));
    ASSERT_TRUE(runtime->statuses().value(watching.id).isListening);

    accessibility = false;
    other.isEnabled = false;
    ASSERT_TRUE(runTask(runtime->apply(
        RuleHandOver{.rules = sharedVersionsOf({watching, other}), .editedValidity = {{other.id, true}}})));
    EXPECT_EQ(runtime->statuses().value(watching.id).lastErrorCode, QStringLiteral("rule_invalid"))
        << "the permission withdrawn since the last reload counts for every rule";
    EXPECT_EQ(runtime->loadedPermissionSignature(), QStringLiteral("ax:denied"));
}

} // namespace
} // namespace mivo::test
