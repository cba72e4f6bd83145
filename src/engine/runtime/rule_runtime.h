#pragma once

#include "engine/execution/execution_coordinator.h"
#include "engine/execution/rule_evaluator.h"
#include "engine/execution/rule_executor.h"
#include "engine/records/rule_logger_completed_execution.h"
#include "engine/status/rule_execution_status_store.h"
#include "engine/triggers/rule_trigger_index.h"
#include "engine/triggers/rule_trigger_registry.h"
#include "engine/triggers/subscription_coordinator.h"
#include "model/validation/rule_draft_validator.h"
#include "platform/async_event.h"
#include "store/rule_store_runtime.h"

#include <QDateTime>
#include <QHash>
#include <deque>
#include <memory>
#include <optional>
#include <source_location>

namespace mivo {

class ErrorReporter;
class RuleExecutionConfirmationPresenter;
class RuleExecutionNotificationCoordinator;
class RuleExecutionStatusUpdateQueue;
class RuleLogger;

/// What the runtime keeps of one enabled rule: whether it listens and why not.
struct RuleRuntimeStatus {
    QUuid ruleID{};
    bool isListening = false;
    bool isRunning = false;
    std::optional<QDateTime> lastTriggeredAt{};
    /// The stable code of the last arming, provider or run failure.
    std::optional<QString> lastErrorCode{};

    friend bool operator==(const RuleRuntimeStatus&, const RuleRuntimeStatus&) = default;
};

/// Keeps every enabled rule armed and runs it: takes each new rule list from the store,
/// cancels the runs the change invalidates, validates the enabled rules, rebuilds the trigger
/// index and has the providers subscribed; then turns every trigger event into one run per
/// listening rule, from its opening entries through its conditions and actions to its end.
///
/// Main thread. The runtime holds no lock: every await is a point where another of its
/// operations may run, so `isStopping` and whether a run's rule is still current are read
/// again after each one.
class RuleRuntime final : public RuleStoreRuntime {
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
    QCoro::Task<void> shutdown() override;
    bool isStopping() const override { return m_isStopping; }
    std::vector<AutomationRule> currentRules() const override;
    std::optional<QString> loadedPermissionSignature() const override { return m_loadedPermissionSignature; }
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

    const QHash<QUuid, RuleRuntimeStatus>& statuses() const { return m_statusesByRuleID; }
    /// The rule with `ruleID` as the runtime holds it (the first of that id); none when it holds
    /// no such rule.
    SharedAutomationRule currentRule(const QUuid& ruleID) const { return m_rulesByID.value(ruleID); }
    const RuleTriggerIndex& triggerIndex() const { return m_triggerIndex; }
    ExecutionCoordinator& executionCoordinator() { return m_executionCoordinator; }
    /// The rules found changed in what a run executes at the last comparison of rule lists.
    const QSet<QUuid>& executionSnapshotChangedRuleIDs() const { return m_executionSnapshotChangedRuleIDs; }

    /// Whether the runtime still holds `rule` with the same behaviours and tree (its title,
    /// enabled state and metadata aside).
    bool isRuleCurrent(const AutomationRule& rule) const;
    /// Whether two versions of a rule run the same way.
    static bool hasSameExecutionSnapshot(const AutomationRule& a, const AutomationRule& b);
    /// What the "trigger_received" entry logs of the event: its source and keys, never its
    /// values, except the application's name and identifier.
    static RuleLoggerDetails triggerEventLogPayload(const RuleTriggerEvent& event);

private:
    struct Run;
    struct PendingStart {
        AutomationRule rule;
        RuleTriggerEvent event;
    };

    using SharedRule = SharedAutomationRule;
    using SharedRules = SharedAutomationRules;

    /// Compares the held rules with `rules`, cancels the runs of rules whose execution
    /// changed, takes `rules` and drops the statuses of rules gone. With `listChanged`, returns
    /// every rule id that differs in any field or exists on one side only (else nothing). A
    /// rule held under the same pointer is unchanged.
    QSet<QUuid> cancelExecutionsForChangedRules(SharedRules rules, bool listChanged);
    /// Whether `rules` hold the identifiers of the held rules in the same order.
    bool holdsRuleIDsOf(const SharedRules& rules) const;
    SharedRules enabledRules() const;
    static SharedRules shared(std::vector<AutomationRule> rules);
    RuleValidationResult validate(const AutomationRule& rule, const QSet<QUuid>& knownRuleIDs) const;
    /// Whether each of the `enabled` rules is valid, in order: each is validated unless the last
    /// validation of the same tree under the same permission states and rule identifiers is
    /// known, or `storeValid` (found under the permission states of this reload) holds it.
    std::vector<bool> validities(const SharedRules& enabled, const QSet<QUuid>& knownRuleIDs,
                                 bool sameContext, const QSet<QUuid>* storeValid);
    void rebuildStatuses(const SharedRules& enabled, const QHash<QUuid, bool>& validityByRuleID,
                         const QSet<RuleComponentKey>& activeComponentKeys,
                         const QList<RuleTriggerReconcileFailure>& failures);
    /// The status the arming gives the enabled `rule`, from its current one; its trigger failure
    /// set in or taken out of `triggerFailures`.
    RuleRuntimeStatus armedStatus(const AutomationRule& rule, bool isValid,
                                  const QSet<RuleComponentKey>& activeComponentKeys,
                                  const QList<RuleTriggerReconcileFailure>& failures,
                                  QHash<QUuid, RuleTriggerArmingFailure>& triggerFailures) const;
    /// The runtime's validity of the enabled `rule` under the context of the last reload,
    /// found as a reload finds it: the known one for the same tree, else true when the store
    /// found it valid, else validated.
    bool knownValidity(const SharedRule& rule, bool storeFoundValid);
    QCoro::Task<void> awaitFirstPermissionRefresh();
    /// Waits for the reload before this one to end; the event to set when this one ends.
    QCoro::Task<AsyncEvent> takeReloadTurn();
    QCoro::Task<bool> reloadTaking(SharedRules rules, std::optional<RuleStoreValidity> validity);
    QCoro::Task<bool> reloadInTurn(SharedRules rules, std::optional<RuleStoreValidity> storeValidity);
    QCoro::Task<bool> rearmInTurn(SharedRules rules, QHash<QUuid, bool> validity);
    /// Ends the runtime's own state at once: no rules, no index, no statuses, every run
    /// cancelled, the live statuses reset, every provider handed an empty set.
    QCoro::Task<void> stop();
    /// Reports a subscription failure of `operation` ("reconcile", "provider_stream_ended").
    void reportSubscriptionFailure(const std::exception_ptr& error, const QString& operation,
                                   const std::optional<RuleComponentKey>& componentKey,
                                   std::source_location location = std::source_location::current()) const;
    QCoro::Task<void> providerStreamEnded(RuleComponentKey componentKey,
                                          std::optional<RuleTriggerReconcileFailure> failure);
    static RuleTriggerArmingFailure armingFailure(const RuleTriggerReconcileFailure& failure);
    /// Hands the rules whose trigger could not be armed to the status store when they changed.
    void publishTriggerFailures(QHash<QUuid, RuleTriggerArmingFailure> failures);

    /// Starts the oldest pending run and takes this turn of the main loop for it.
    void startPendingRun();
    QCoro::Task<void> runExecution(std::shared_ptr<RuleExecution> execution);
    QCoro::Task<void> executeActions(std::shared_ptr<Run> run, QSet<QUuid> passedConditionNodeIDs,
                                     std::optional<RuleLoggerErrorInfo> initialFailure);
    QCoro::Task<void> finishExecution(std::shared_ptr<Run> run, RuleExecutionOutcome outcome,
                                      bool passedStartGate, bool showsNotifications);
    /// The title of the result card of a run that ended with `outcome`.
    static QString resultCardTitle(const RuleExecutionOutcome& outcome);
    /// What the result card says under the rule's title: why a failed run failed (its error's
    /// sentence on one line, `shownFailureMessage` in place of a bare code), nothing for any
    /// other end.
    static QString resultCardReason(const RuleExecutionOutcome& outcome);
    QCoro::Task<void> recordExecutionEnd(std::shared_ptr<Run> run, RuleExecutionOutcome outcome);
    QCoro::Task<void> recordEnd(std::shared_ptr<Run> run, RuleExecutionOutcome final);
    QCoro::Task<void> recordNotReachedItems(std::shared_ptr<Run> run);
    QCoro::Task<void> recordItemStatus(std::shared_ptr<Run> run, RuleExecutionItemID item,
                                       RuleExecutionItemStatus status);
    /// The statuses the live store shows for the run once the queued updates have been
    /// applied (a stop marks its running items there), else `fallback`.
    QCoro::Task<RuleExecutionItemStatusMap> currentItemStatuses(QUuid ruleID, QUuid executionID,
                                                                RuleExecutionItemStatusMap fallback);
    /// Ends a run interrupted in its condition phase with the stored request.
    QCoro::Task<void> recordInterruptedEnd(std::shared_ptr<Run> run, RuleExecutionOutcome interruption);
    QCoro::Task<void> record(const Run& run, RuleLoggerEventType type, std::optional<RuleLoggerItem> item,
                             RuleLoggerExecutionResult result);

    /// The statuses every run starts with: every configured item not reached, the trigger
    /// instance that fired `event` succeeded.
    RuleExecutionItemStatusMap initialItemStatuses(const AutomationRule& rule,
                                                   const RuleTriggerEvent& event) const;
    /// The trigger's item of the "trigger_received" entry.
    RuleLoggerItem triggerLogItem(const RuleTriggerEvent& event, const AutomationRule& rule,
                                  RuleLoggerDetails details, const QDateTime& now) const;
    RuleTriggerRegistry& m_triggerRegistry;
    const RuleEvaluator& m_evaluator;
    const RuleExecutor& m_executor;
    RuleDraftValidator m_validator;
    RuleLogger& m_logger;
    RuleExecutionStatusUpdateQueue& m_statusQueue;
    RuleExecutionNotificationCoordinator& m_confirmations;
    RuleExecutionConfirmationPresenter& m_presenter;
    Clock& m_clock;
    const ErrorReporter& m_errors;
    std::function<QCoro::Task<void>()> m_firstPermissionRefresh;
    std::function<QString()> m_permissionSignature;
    bool m_didAwaitPermissions = false;
    /// Set when the last reload asked for has ended; the next one waits for it.
    AsyncEvent m_lastReloadEnded;
    std::optional<QString> m_loadedPermissionSignature;
    /// Runs whose operation has begun and not yet returned.
    int m_openRuns = 0;
    /// Set when the last open run returns during shutdown.
    AsyncEvent m_openRunsEnded;

    /// Runs triggered and not yet started, oldest first.
    std::deque<PendingStart> m_pendingStarts;
    /// A run started in this turn of the main loop; the next waits for the following turn.
    bool m_startTurnTaken = false;

    ExecutionCoordinator m_executionCoordinator;
    /// Shared with the trigger index and the validity cache; never changed in place.
    SharedRules m_rules;
    /// The first rule of m_rules under each id.
    QHash<QUuid, SharedRule> m_rulesByID;
    /// The last place of each id in m_rules: the order of the rules under a key.
    QHash<QUuid, qsizetype> m_positionsByRuleID;
    /// Whether the index, the statuses and the validities are those of the last complete reload
    /// and the changes since, with the same rules in the same order: only then may a change
    /// re-arm rules one by one.
    bool m_armingIsComplete = false;
    /// The runtime's own validity of each enabled rule, with the rule it was found for, under
    /// the permission states and rule identifiers of the last reload.
    struct KnownValidity {
        SharedRule rule;
        bool isValid = false;
    };
    QHash<QUuid, KnownValidity> m_validityByRuleID;
    std::optional<QString> m_validityPermissions;
    QSet<QUuid> m_validityRuleIDs;
    RuleTriggerIndex m_triggerIndex;
    QHash<QUuid, RuleRuntimeStatus> m_statusesByRuleID;
    /// What the status store was last given: the enabled rules a provider failure keeps from
    /// listening through it.
    QHash<QUuid, RuleTriggerArmingFailure> m_triggerFailuresByRuleID;
    /// The failures of the last complete reload's reconcile.
    QList<RuleTriggerReconcileFailure> m_reconcileFailures;
    bool m_isStopping = false;
    QSet<QUuid> m_executionSnapshotChangedRuleIDs;
    /// Last: its reading tasks reach the runtime through the weak reference only.
    std::unique_ptr<SubscriptionCoordinator> m_subscriptionCoordinator;
};

} // namespace mivo
