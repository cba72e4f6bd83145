#include "engine/execution/rule_execution.h"

namespace mivo {

namespace {

QCoro::Task<void> runOperation(RuleExecution::Operation operation) {
    try {
        co_await operation();
    } catch (...) {
        // The runtime's operation completes the run itself; nothing may escape into the loop.
    }
}

} // namespace

RuleExecution::RuleExecution(QUuid id, AutomationRule rule, RuleTriggerEvent event, QDateTime startedAt,
                             Clock::Duration continuousStart)
    : m_id(id)
    , m_rule(std::move(rule))
    , m_event(std::move(event))
    , m_startedAt(std::move(startedAt))
    , m_continuousStart(continuousStart)
    , m_actionOutputContext(std::make_shared<RuleActionOutputStore>())
    , m_source(std::make_shared<CancellationSource>()) {}

void RuleExecution::start(Operation operation) {
    {
        std::lock_guard guard(m_lock);
        m_hasTask = true;
    }
    // Not awaited: the task ends by itself and frees its frame when it does.
    [[maybe_unused]] auto task = runOperation(std::move(operation));
}

bool RuleExecution::replacesStored(const RuleExecutionOutcome& candidate) const {
    if (!m_terminalOutcome) {
        return true;
    }
    if (m_terminalOutcome->outcomeCase() == RuleExecutionOutcome::Case::cancelled) {
        return false;
    }
    return m_terminalOutcome->rank() < candidate.rank();
}

void RuleExecution::requestTermination(const RuleExecutionOutcome& outcome) {
    bool cancelsTask = false;
    {
        std::lock_guard guard(m_lock);
        if (m_isComplete) {
            return;
        }
        if (replacesStored(outcome)) {
            m_terminalOutcome = outcome;
        }
        cancelsTask = m_hasTask;
    }
    // Outside the lock: cancelling resumes waiting coroutines inline.
    if (cancelsTask) {
        m_source->cancel();
    }
}

RuleExecutionOutcome RuleExecution::complete(const RuleExecutionOutcome& outcome) {
    std::lock_guard guard(m_lock);
    if (!m_isComplete && replacesStored(outcome)) {
        m_terminalOutcome = outcome;
    }
    m_isComplete = true;
    m_hasTask = false;
    return *m_terminalOutcome;
}

std::optional<RuleExecutionOutcome> RuleExecution::interruptionOutcome() const {
    std::lock_guard guard(m_lock);
    if (m_terminalOutcome && (m_terminalOutcome->outcomeCase() == RuleExecutionOutcome::Case::stopped ||
                              m_terminalOutcome->outcomeCase() == RuleExecutionOutcome::Case::cancelled)) {
        return m_terminalOutcome;
    }
    return std::nullopt;
}

bool RuleExecution::isComplete() const {
    std::lock_guard guard(m_lock);
    return m_isComplete;
}

} // namespace mivo
