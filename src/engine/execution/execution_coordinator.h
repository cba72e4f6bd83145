#pragma once

#include "engine/execution/rule_execution.h"
#include "platform/uuid_key.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <functional>
#include <memory>
#include <vector>

namespace mivo {

/// The engine's register of active runs. Every run starts here, and every outside request to
/// end runs goes through here: a user's stop of one run, a rule-control stop of a rule's runs,
/// the cancellation of runs whose rule changed or went away, and the shutdown. Several runs of
/// one rule may be active at once.
///
/// Main thread. No operation suspends; the coordinator never waits for a run: it files a run
/// when it starts and forgets it when the run's operation has returned.
class ExecutionCoordinator final {
public:
    /// The runtime's whole run, given the new run. It completes the run before it returns.
    using Operation = std::function<QCoro::Task<void>(std::shared_ptr<RuleExecution>)>;

    /// What a rule-control stop found.
    struct StopRunsResult {
        /// The rule's active runs, the requesting one included.
        qsizetype count = 0;
        /// Whether the requesting run was among them.
        bool includesRequester = false;
        /// Every active run of the rule, the requester included, in the order they started.
        QList<QUuid> executionIDs;
        /// The runs actually asked to stop: `executionIDs` without the requester. Only these
        /// are shown as stopping; the requester goes on.
        QList<QUuid> stoppedExecutionIDs;
    };

    /// The clock dates each run; it must outlive the coordinator and its runs.
    explicit ExecutionCoordinator(Clock& clock);
    ExecutionCoordinator(const ExecutionCoordinator&) = delete;
    ExecutionCoordinator& operator=(const ExecutionCoordinator&) = delete;

    /// Files a new run of `rule` for `event` and starts its task running `operation`. Refused
    /// after `cancelAll`.
    void start(AutomationRule rule, RuleTriggerEvent event, Operation operation);
    /// Records that an active run went past its conditions (its trigger's time is kept).
    void markStarted(const RuleExecution& run);
    /// The user's stop of one run; true when `executionID` is an active run of `ruleID`.
    bool stopRun(const QUuid& ruleID, const QUuid& executionID, const RuleExecutionOutcome& reason);
    /// Stops every active run of `ruleID` except the requesting one.
    StopRunsResult stopRunsOfRule(const QUuid& ruleID, const std::optional<QUuid>& requestingExecutionID,
                                  const RuleExecutionOutcome& reason);
    /// Cancels every active run of the given rules.
    void cancelRuns(const UuidSet& ruleIDs, const RuleExecutionOutcome& reason);
    /// Cancels the runs of every rule not in `keptRuleIDs` and forgets those rules' trigger times.
    void cancelRunsExcept(const UuidSet& keptRuleIDs, const RuleExecutionOutcome& reason);
    /// The same with the kept rules told by `isKept`.
    void cancelRunsExcept(const std::function<bool(const QUuid&)>& isKept,
                          const RuleExecutionOutcome& reason);
    /// The shutdown: refuses every later start and cancels every active run.
    void cancelAll(const RuleExecutionOutcome& reason);

    bool isStopping() const { return m_state->isStopping; }
    /// The active run `executionID`, or null.
    std::shared_ptr<RuleExecution> activeExecution(const QUuid& executionID) const;
    /// The active runs of `ruleID`, in the order they started.
    std::vector<std::shared_ptr<RuleExecution>> activeExecutions(const QUuid& ruleID) const;
    bool isStarted(const QUuid& executionID) const {
        return m_state->startedExecutionIDs.contains(executionID);
    }
    std::optional<QDateTime> lastTriggeredAt(const QUuid& ruleID) const;

private:
    struct State {
        UuidHash<std::vector<std::shared_ptr<RuleExecution>>> activeExecutionsByRuleID;
        UuidHash<std::shared_ptr<RuleExecution>> activeExecutionsByID;
        UuidSet startedExecutionIDs;
        UuidHash<QDateTime> lastTriggeredAtByRuleID;
        bool isStopping = false;

        /// Forgets a run whose operation has returned.
        void finish(const RuleExecution& run);
    };

    static QCoro::Task<void> runAndFinish(std::shared_ptr<RuleExecution> run, std::weak_ptr<State> weakState,
                                          Operation operation);

    Clock& m_clock;
    /// Shared with the runs' tasks, which hold it weakly to unfile their run at the end.
    std::shared_ptr<State> m_state;
};

} // namespace mivo
