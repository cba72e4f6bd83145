#pragma once

#include "engine/execution/execution_coordinator.h"
#include "engine/execution/rule_evaluator.h"
#include "engine/execution/rule_executor.h"
#include "engine/runtime/held_rules.h"
#include "engine/runtime/rule_arming.h"
#include "engine/runtime/rule_run.h"
#include "engine/status/rule_execution_status_store.h"
#include "engine/triggers/subscription_coordinator.h"
#include "platform/async_event.h"
#include "platform/uuid_key.h"

#include <QHash>
#include <deque>
#include <memory>
#include <optional>

namespace mivo {

class ErrorReporter;
class RuleExecutionConfirmationPresenter;
class RuleExecutionNotificationCoordinator;
class RuleExecutionStatusUpdateQueue;
class RuleLogger;

/// Keeps every enabled rule armed and runs it: hands each hand-over of rules from the store to
/// the arming (`RuleArming`), which takes the rules into the held ones (`HeldRules`) and
/// validates, indexes and subscribes the enabled rules, cancels the runs a taking invalidates;
/// then turns every trigger event into one run (`RuleRun`) per listening rule, one start per
/// turn of the main loop.
///
/// Main thread. The runtime holds no lock: every await is a point where another of its
/// operations may run, so `isStopping` and whether a run's rule is still current are read
/// again after each one.
class RuleRuntime final : public RuleStoreRuntime, private RuleRunHost, private RuleArmingHost {
public:
    /// What the runtime drives; each must outlive it.
    struct Dependencies {
        RuleTriggerRegistry& triggerRegistry;
        const RuleEvaluator& evaluator;
        const RuleExecutor& executor;
        RuleDraftValidator validator;
        RuleLogger& logger;
        RuleExecutionStatusUpdateQueue& statusQueue;
        /// Asks before running the rules that say so.
        RuleExecutionNotificationCoordinator& confirmations;
        /// Shows the start and result cards.
        RuleExecutionConfirmationPresenter& presenter;
        Clock& clock;
        /// Takes the reports of failed subscriptions and ended provider streams.
        const ErrorReporter& errors;
        /// Awaited once, before the first rules are armed (at most 2 s), so that the first
        /// validation reads settled permissions; none when there is nothing to wait for.
        std::function<QCoro::Task<void>()> firstPermissionRefresh{};
        /// The signature of the permission states the validation reads; none leaves the
        /// states of a reload unknown.
        std::function<QString()> permissionSignature{};
    };

    explicit RuleRuntime(Dependencies dependencies);
    ~RuleRuntime() override;
    RuleRuntime(const RuleRuntime&) = delete;
    RuleRuntime& operator=(const RuleRuntime&) = delete;

    /// Hands the rules to the arming (`RuleArming::apply`), which decides the pass. A re-arming
    /// arms the changed rules one by one: each leaves the trigger index and comes back under its
    /// keys when it is enabled and valid (its validity as a reload finds it), only the providers
    /// of components that gained or lost a key are reconciled, and only the statuses of the
    /// changed rules are rebuilt, with those of every rule of a reconciled component whose
    /// outcome changed.
    QCoro::Task<bool> apply(RuleHandOver handOver) override { return m_arming->apply(std::move(handOver)); }
    QCoro::Task<void> shutdown() override;
    bool isStopping() const override { return m_isStopping; }
    std::vector<AutomationRule> currentRules() const override;
    std::optional<QString> loadedPermissionSignature() const override {
        return m_arming->loadedPermissionSignature();
    }
    QCoro::Task<void> notifyInitialLoadCompleted() override;
    QCoro::Task<RuleStopResult> stopRule(QUuid ruleID, std::optional<QUuid> askingExecutionID) override;
    void applyClearStatuses(UuidSet ruleIDs) override;

    /// The user's stop of one run: the run ends "stopped_by_user" and its live activity shows
    /// its running items stopped at once. Nothing happens when `executionID` is not an active
    /// run of `ruleID`.
    QCoro::Task<void> stopExecution(QUuid ruleID, QUuid executionID);

    /// Starts one run of every rule that listens to `event`. Runs start one per turn of the
    /// main loop, in the order their events came: the first at once when no run has started
    /// in this turn, the others on the turns after, so that a burst of events never holds the
    /// loop for more than one run's start at a time.
    QCoro::Task<void> handleTriggerEvent(RuleTriggerEvent event);

    const UuidHash<RuleRuntimeStatus>& statuses() const { return m_arming->statuses(); }
    /// The rule with `ruleID` as the runtime holds it (the first of that id); none when it holds
    /// no such rule.
    SharedAutomationRule currentRule(const QUuid& ruleID) const { return m_held.rule(ruleID); }
    const RuleTriggerIndex& triggerIndex() const { return m_arming->triggerIndex(); }
    ExecutionCoordinator& executionCoordinator() { return m_executionCoordinator; }
    /// The rules found changed in what a run executes at the last comparison of rule lists.
    const UuidSet& executionSnapshotChangedRuleIDs() const { return m_arming->executionChangedRuleIDs(); }

    /// Whether the runtime still holds `rule` with the same behaviours and tree (its title,
    /// enabled state and metadata aside).
    bool isRuleCurrent(const AutomationRule& rule) const override;

private:
    struct PendingStart {
        AutomationRule rule;
        RuleTriggerEvent event;
    };

    // What the runs and the arming ask.
    RuleRuntimeStatus* runtimeStatus(const QUuid& ruleID) override { return m_arming->status(ruleID); }
    QCoro::Task<void> awaitFirstPermissionRefresh() override;
    /// Cancels the runs of rules whose execution changed or that went.
    void rulesTaken(const HeldRulesChange& change) override;

    /// Ends the runtime's own state at once: no rules, no index, no statuses, every run
    /// cancelled, the live statuses reset, every provider handed an empty set.
    QCoro::Task<void> stop();
    QCoro::Task<void> providerStreamEnded(RuleComponentKey componentKey,
                                          std::optional<RuleTriggerReconcileFailure> failure);

    /// Starts the oldest pending run and takes this turn of the main loop for it.
    void startPendingRun();

    RuleTriggerRegistry& m_triggerRegistry;
    RuleDraftValidator m_validator;
    RuleLogger& m_logger;
    RuleExecutionStatusUpdateQueue& m_statusQueue;
    Clock& m_clock;
    std::function<QCoro::Task<void>()> m_firstPermissionRefresh;
    bool m_didAwaitPermissions = false;
    /// Runs whose operation has begun and not yet returned.
    int m_openRuns = 0;
    /// Set when the last open run returns during shutdown.
    AsyncEvent m_openRunsEnded;

    /// Runs triggered and not yet started, oldest first.
    std::deque<PendingStart> m_pendingStarts;
    /// A run started in this turn of the main loop; the next waits for the following turn.
    bool m_startTurnTaken = false;

    ExecutionCoordinator m_executionCoordinator;
    const RuleRunServices m_runServices;
    HeldRules m_held;
    bool m_isStopping = false;
    std::unique_ptr<RuleArming> m_arming;
    /// Last: its reading tasks reach the runtime through the weak reference only.
    std::unique_ptr<SubscriptionCoordinator> m_subscriptionCoordinator;
};

} // namespace mivo
