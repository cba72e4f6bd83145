#pragma once

#include "engine/execution/execution_coordinator.h"
#include "engine/execution/rule_evaluator.h"
#include "engine/execution/rule_executor.h"
#include "engine/runtime/rule_arming.h"
#include "engine/runtime/rule_run.h"
#include "engine/status/rule_execution_status_store.h"
#include "engine/triggers/subscription_coordinator.h"
#include "platform/async_event.h"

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

/// Keeps every enabled rule armed and runs it: takes each new rule list from the store in turn
/// with the others, cancels the runs the change invalidates and has the arming (`RuleArming`)
/// validate, index and subscribe the enabled rules; then turns every trigger event into one
/// run (`RuleRun`) per listening rule, one start per turn of the main loop.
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

    /// Reloads take turns in the order they were asked for: two at once would reconcile the
    /// trigger providers against each other, each undoing the other's registrations.
    QCoro::Task<bool> reload(std::vector<AutomationRule> rules) override;
    /// Takes the validity of a rule the store found valid instead of validating it again when
    /// this reload reads the permission states the store validated under.
    QCoro::Task<bool> reload(std::vector<AutomationRule> rules, RuleStoreValidity validity) override;
    /// Keeps the shared versions as they are.
    QCoro::Task<bool> reloadShared(SharedAutomationRules rules,
                                   std::optional<RuleStoreValidity> validity) override;
    QCoro::Task<bool> reloadCurrentRules() override;
    QCoro::Task<void> applyChangedRules(std::vector<AutomationRule> rules,
                                        QHash<QUuid, bool> validity) override;
    QCoro::Task<void> applyChangedSharedRules(SharedAutomationRules rules,
                                              QHash<QUuid, bool> validity) override;
    /// Arms the changed rules one by one, in turn with the reloads: each leaves the trigger
    /// index and comes back under its keys when it is enabled and valid (its validity as a
    /// reload finds it), only the providers of components that gained or lost a key are
    /// reconciled, and only the statuses of the changed rules are rebuilt, with those of every
    /// rule of a reconciled component whose outcome changed. Reloads instead when the rules came,
    /// went or moved, the permission states changed or the last reload did not complete.
    QCoro::Task<bool> rearmChangedSharedRules(SharedAutomationRules rules,
                                              QHash<QUuid, bool> validity) override;
    /// Indexes the edited rules again as `applyChangedSharedRules` does, at the cost of their
    /// own triggers: the held list is not compared.
    QCoro::Task<bool> applyEditedSharedRules(SharedAutomationRules edited,
                                             QHash<QUuid, bool> validity) override;
    /// Arms the edited rules anew as `rearmChangedSharedRules` does, in turn with the reloads.
    QCoro::Task<bool> rearmEditedSharedRules(SharedAutomationRules edited,
                                             QHash<QUuid, bool> validity) override;
    QCoro::Task<void> shutdown() override;
    bool isStopping() const override { return m_isStopping; }
    std::vector<AutomationRule> currentRules() const override;
    std::optional<QString> loadedPermissionSignature() const override {
        return m_arming->loadedPermissionSignature();
    }
    QCoro::Task<void> notifyInitialLoadCompleted() override;
    QCoro::Task<RuleStopResult> stopRule(QUuid ruleID, std::optional<QUuid> askingExecutionID) override;
    void applyClearStatuses(QSet<QUuid> ruleIDs) override;

    /// The user's stop of one run: the run ends "stopped_by_user" and its live activity shows
    /// its running items stopped at once. Nothing happens when `executionID` is not an active
    /// run of `ruleID`.
    QCoro::Task<void> stopExecution(QUuid ruleID, QUuid executionID);

    /// Starts one run of every rule that listens to `event`. Runs start one per turn of the
    /// main loop, in the order their events came: the first at once when no run has started
    /// in this turn, the others on the turns after, so that a burst of events never holds the
    /// loop for more than one run's start at a time.
    QCoro::Task<void> handleTriggerEvent(RuleTriggerEvent event);

    const QHash<QUuid, RuleRuntimeStatus>& statuses() const { return m_arming->statuses(); }
    /// The rule with `ruleID` as the runtime holds it (the first of that id); none when it holds
    /// no such rule.
    SharedAutomationRule currentRule(const QUuid& ruleID) const { return m_rulesByID.value(ruleID); }
    const RuleTriggerIndex& triggerIndex() const { return m_arming->triggerIndex(); }
    ExecutionCoordinator& executionCoordinator() { return m_executionCoordinator; }
    /// The rules found changed in what a run executes at the last comparison of rule lists.
    const QSet<QUuid>& executionSnapshotChangedRuleIDs() const override {
        return m_executionSnapshotChangedRuleIDs;
    }

    /// Whether the runtime still holds `rule` with the same behaviours and tree (its title,
    /// enabled state and metadata aside).
    bool isRuleCurrent(const AutomationRule& rule) const override;
    /// Whether two versions of a rule run the same way.
    static bool hasSameExecutionSnapshot(const AutomationRule& a, const AutomationRule& b);

private:
    struct PendingStart {
        AutomationRule rule;
        RuleTriggerEvent event;
    };

    using SharedRule = SharedAutomationRule;
    using SharedRules = SharedAutomationRules;

    // What the runs and the arming ask.
    RuleRuntimeStatus* runtimeStatus(const QUuid& ruleID) override { return m_arming->status(ruleID); }
    QCoro::Task<void> awaitFirstPermissionRefresh() override;
    bool holdsRuleIDsOf(const SharedRules& rules) const override;
    /// Compares the held rules with `rules`, cancels the runs of rules whose execution
    /// changed, takes `rules` and has the arming drop what it kept of rules gone. With
    /// `listChanged`, returns every rule id that differs in any field or exists on one side
    /// only (else nothing). A rule held under the same pointer is unchanged.
    QSet<QUuid> takeRules(SharedRules rules, bool listChanged) override;
    std::optional<QSet<QUuid>> takeEditedRules(const SharedRules& edited) override;
    const SharedRules& heldRules() const override { return m_rules; }
    SharedRule heldRule(const QUuid& id) const override { return m_rulesByID.value(id); }
    const QHash<QUuid, qsizetype>& heldPositions() const override { return m_positionsByRuleID; }

    static SharedRules shared(std::vector<AutomationRule> rules);
    /// Waits for the reload before this one to end; the event to set when this one ends.
    QCoro::Task<AsyncEvent> takeReloadTurn();
    /// Applies `request` in turn with the other reloads.
    QCoro::Task<bool> applyInTurn(RuleArming::Request request);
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
    std::function<QString()> m_permissionSignature;
    bool m_didAwaitPermissions = false;
    /// Set when the last reload asked for has ended; the next one waits for it.
    AsyncEvent m_lastReloadEnded;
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
    /// Shared with the trigger index and the validity cache; never changed in place.
    SharedRules m_rules;
    /// The first rule of m_rules under each id.
    QHash<QUuid, SharedRule> m_rulesByID;
    /// The last place of each id in m_rules: the order of the rules under a key.
    QHash<QUuid, qsizetype> m_positionsByRuleID;
    bool m_isStopping = false;
    QSet<QUuid> m_executionSnapshotChangedRuleIDs;
    std::unique_ptr<RuleArming> m_arming;
    /// Last: its reading tasks reach the runtime through the weak reference only.
    std::unique_ptr<SubscriptionCoordinator> m_subscriptionCoordinator;
};

} // namespace mivo
