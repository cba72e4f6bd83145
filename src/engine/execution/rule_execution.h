#pragma once

#include "engine/actions/rule_action_output_store.h"
#include "engine/records/rule_execution_outcome.h"
#include "engine/triggers/rule_trigger_event.h"
#include "model/document/automation_rule.h"
#include "platform/cancellation_token.h"
#include "platform/clock.h"

#include <QDateTime>
#include <QUuid>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mivo {

/// One run of one rule: the rule and event as they were when it started, its output store,
/// the task that carries it, and the strongest stop or cancel request it received.
///
/// Shared by the coordinator's tables, the run's task and the runtime. Requests may arrive at
/// any moment while the run's own task finishes it; both write the one stored outcome under
/// the run's lock, and a stored outcome is only replaced by one of strictly higher rank
/// (succeeded < completed with errors < failed < stopped < cancelled).
class RuleExecution final {
public:
    using Operation = std::function<QCoro::Task<void>()>;

    /// `startedAt` is the wall-clock date (a timestamp only); `continuousStart` the same moment on
    /// the continuous clock, which durations are measured from.
    RuleExecution(QUuid id, AutomationRule rule, RuleTriggerEvent event, QDateTime startedAt,
                  Clock::Duration continuousStart);
    RuleExecution(const RuleExecution&) = delete;
    RuleExecution& operator=(const RuleExecution&) = delete;

    const QUuid& id() const { return m_id; }
    const AutomationRule& rule() const { return m_rule; }
    const RuleTriggerEvent& event() const { return m_event; }
    const QDateTime& startedAt() const { return m_startedAt; }
    Clock::Duration continuousStart() const { return m_continuousStart; }
    const std::shared_ptr<RuleActionOutputStore>& actionOutputContext() const {
        return m_actionOutputContext;
    }
    /// Fires when a request cancels the run's task; everything the run awaits races it.
    CancellationToken cancellation() const { return m_source->token(); }

    /// Starts the run's task running `operation`. Called once, right after the run is filed.
    void start(Operation operation);
    /// Stores `outcome` (stopped or cancelled) unless the run is complete or holds one of equal
    /// or higher rank, then cancels the run's task (even when the stored request stayed).
    void requestTermination(const RuleExecutionOutcome& outcome);
    /// Fixes the final outcome: the higher-ranked of the stored request and `outcome`. Later
    /// requests are ignored and cancel nothing.
    RuleExecutionOutcome complete(const RuleExecutionOutcome& outcome);
    /// The stored stop or cancel outcome; none otherwise.
    std::optional<RuleExecutionOutcome> interruptionOutcome() const;
    bool isComplete() const;

private:
    /// Whether `candidate` replaces the stored outcome (caller holds the lock).
    bool replacesStored(const RuleExecutionOutcome& candidate) const;

    const QUuid m_id;
    const AutomationRule m_rule;
    const RuleTriggerEvent m_event;
    const QDateTime m_startedAt;
    const Clock::Duration m_continuousStart;
    const std::shared_ptr<RuleActionOutputStore> m_actionOutputContext;
    const std::shared_ptr<CancellationSource> m_source;

    mutable std::mutex m_lock;
    bool m_hasTask = false;
    std::optional<RuleExecutionOutcome> m_terminalOutcome;
    bool m_isComplete = false;
};

} // namespace mivo
