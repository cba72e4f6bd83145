#pragma once

#include "engine/execution/rule_execution.h"
#include "engine/execution/rule_executor.h"
#include "engine/records/rule_logger_completed_execution.h"
#include "engine/runtime/rule_runtime_status.h"
#include "platform/uuid_key.h"

#include <QDateTime>
#include <memory>
#include <optional>

namespace mivo {

class Clock;
class ExecutionCoordinator;
class RuleComponentCatalog;
class RuleEvaluator;
class RuleExecutionConfirmationPresenter;
class RuleExecutionNotificationCoordinator;
class RuleExecutionStatusUpdateQueue;
class RuleLogger;

/// What a run asks of the runtime that started it.
class RuleRunHost {
public:
    virtual bool isStopping() const = 0;
    /// Whether the runtime still holds the run's rule with the same behaviours and tree.
    virtual bool isRuleCurrent(const AutomationRule& rule) const = 0;
    /// The status the runtime keeps of the rule, where a run's end leaves its failure code;
    /// none when it keeps none.
    virtual RuleRuntimeStatus* runtimeStatus(const QUuid& ruleID) = 0;

protected:
    ~RuleRunHost() = default;
};

/// The services every run uses; each must outlive the runs.
struct RuleRunServices {
    const RuleEvaluator& evaluator;
    const RuleExecutor& executor;
    RuleLogger& logger;
    RuleExecutionStatusUpdateQueue& statusQueue;
    /// Asks before running the rules that say so.
    RuleExecutionNotificationCoordinator& confirmations;
    /// Shows the start and result cards.
    RuleExecutionConfirmationPresenter& presenter;
    ExecutionCoordinator& executionCoordinator;
    Clock& clock;
    const RuleComponentCatalog& catalog;
};

/// One run from its opening entries through its conditions and actions to its end: what it
/// logs, what the live status display shows of it, and how a stop, a cancellation or a failure
/// ends it.
///
/// Main thread. The caller holds the run until `perform` returns; the host and the services
/// outlive it.
class RuleRun final : public std::enable_shared_from_this<RuleRun> {
public:
    /// Where the run is, and whether the live status display follows it.
    enum class Phase {
        /// Logged as started; its rule changed or the runtime stops: not on the live display.
        opened,
        /// Its conditions are evaluated on the live display.
        shown,
        /// Its actions run with their activity on the live display.
        acting,
        /// Its actions run while its rule changed or the runtime stops: nothing is shown.
        actingUnseen,
        /// Its end is recorded.
        ended,
    };

    RuleRun(const RuleRunServices& services, RuleRunHost& host, std::shared_ptr<RuleExecution> execution);

    QCoro::Task<void> perform();
    Phase phase() const { return m_phase; }

    /// What the "trigger_received" entry logs of the event: its source and keys, never its
    /// values, except the application's name and identifier.
    static RuleLoggerDetails triggerEventLogPayload(const RuleTriggerEvent& event);
    /// The title of the result card of a run that ended with `outcome`.
    static QString resultCardTitle(const RuleExecutionOutcome& outcome);
    /// What the result card says under the rule's title: why a failed run failed (its error's
    /// sentence on one line, `shownFailureMessage` in place of a bare code), nothing for any
    /// other end.
    static QString resultCardReason(const RuleExecutionOutcome& outcome);

private:
    const AutomationRule& rule() const { return m_execution->rule(); }
    RuleLoggerRuleReference reference() const { return {rule().id, rule().title}; }
    /// Whether the live status display may still follow the run.
    bool isLive() const;

    QCoro::Task<void> executeActions(UuidSet passedConditionNodeIDs,
                                     std::optional<RuleLoggerErrorInfo> initialFailure);
    /// Ends a cancelled run with the statuses its live activity shows (a stop marks the items
    /// that were running), else `fallback`.
    QCoro::Task<void> endCancelled(bool passedStartGate, bool showsNotifications,
                                   RuleExecutionItemStatusMap fallback);
    QCoro::Task<void> finishExecution(RuleExecutionOutcome outcome, bool passedStartGate,
                                      bool showsNotifications);
    QCoro::Task<void> recordExecutionEnd(RuleExecutionOutcome outcome);
    QCoro::Task<void> recordEnd(RuleExecutionOutcome final);
    QCoro::Task<void> recordNotReachedItems();
    QCoro::Task<void> recordItemStatus(RuleExecutionItemID item, RuleExecutionItemStatus status);
    /// The statuses the live store shows for the run once the queued updates have been
    /// applied (a stop marks its running items there), else `fallback`.
    QCoro::Task<RuleExecutionItemStatusMap> currentItemStatuses(RuleExecutionItemStatusMap fallback);
    /// Ends a run interrupted in its condition phase with the stored request.
    QCoro::Task<void> recordInterruptedEnd(RuleExecutionOutcome interruption);
    QCoro::Task<void> record(RuleLoggerEventType type, std::optional<RuleLoggerItem> item,
                             RuleLoggerExecutionResult result);

    /// The statuses every run starts with: every configured item not reached, the trigger
    /// instance that fired the event succeeded.
    RuleExecutionItemStatusMap initialItemStatuses() const;
    /// The item of the run's "trigger_received" entry; reads only the run's own copies and the
    /// catalogue, so it is built on the logger's thread.
    static RuleLoggerItem triggerLogItem(const RuleExecution& execution, const RuleComponentCatalog& catalog,
                                         RuleLoggerDetails details, const QDateTime& now);

    const RuleRunServices& m_services;
    RuleRunHost& m_host;
    const std::shared_ptr<RuleExecution> m_execution;
    RuleExecutionItemStatusMap m_itemStatuses;
    Phase m_phase = Phase::opened;
};

} // namespace mivo
