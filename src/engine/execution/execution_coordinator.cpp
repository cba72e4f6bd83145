#include "engine/execution/execution_coordinator.h"

#include "platform/random_uuid.h"

namespace mivo {

// A coroutine function rather than a capturing coroutine lambda: its arguments live in its own
// frame, whatever becomes of the function object that started it.
QCoro::Task<void> ExecutionCoordinator::runAndFinish(std::shared_ptr<RuleExecution> run,
                                                     std::weak_ptr<State> weakState, Operation operation) {
    std::exception_ptr error;
    try {
        co_await operation(run);
    } catch (...) {
        error = std::current_exception();
    }
    if (auto state = weakState.lock()) {
        state->finish(*run);
    }
    if (error) {
        std::rethrow_exception(error);
    }
}

ExecutionCoordinator::ExecutionCoordinator(Clock& clock)
    : m_clock(clock)
    , m_state(std::make_shared<State>()) {}

void ExecutionCoordinator::start(AutomationRule rule, RuleTriggerEvent event, Operation operation) {
    if (m_state->isStopping) {
        return;
    }
    const QUuid ruleID = rule.id;
    auto run = std::make_shared<RuleExecution>(makeRandomUuid(), std::move(rule), std::move(event),
                                               m_clock.now(), m_clock.continuousNow());
    m_state->activeExecutionsByID.insert(run->id(), run);
    m_state->activeExecutionsByRuleID[ruleID].push_back(run);
    std::weak_ptr<State> weakState = m_state;
    run->start([run, weakState, operation = std::move(operation)] {
        return runAndFinish(run, weakState, operation);
    });
}

void ExecutionCoordinator::markStarted(const RuleExecution& run) {
    if (!m_state->activeExecutionsByID.contains(run.id())) {
        return;
    }
    m_state->startedExecutionIDs.insert(run.id());
    m_state->lastTriggeredAtByRuleID.insert(run.rule().id, run.event().timestamp);
}

bool ExecutionCoordinator::stopRun(const QUuid& ruleID, const QUuid& executionID,
                                   const RuleExecutionOutcome& reason) {
    const auto run = m_state->activeExecutionsByID.value(executionID);
    if (!run || run->rule().id != ruleID) {
        return false;
    }
    run->requestTermination(reason);
    return true;
}

ExecutionCoordinator::StopRunsResult
ExecutionCoordinator::stopRunsOfRule(const QUuid& ruleID, const std::optional<QUuid>& requestingExecutionID,
                                     const RuleExecutionOutcome& reason) {
    // A copy: a request may resume coroutines that change the tables.
    const std::vector<std::shared_ptr<RuleExecution>> runs = m_state->activeExecutionsByRuleID.value(ruleID);
    StopRunsResult result;
    result.count = qsizetype(runs.size());
    for (const auto& run : runs) {
        result.executionIDs.append(run->id());
        if (requestingExecutionID && *requestingExecutionID == run->id()) {
            result.includesRequester = true;
            continue;
        }
        result.stoppedExecutionIDs.append(run->id());
    }
    for (const auto& run : runs) {
        if (!requestingExecutionID || *requestingExecutionID != run->id()) {
            run->requestTermination(reason);
        }
    }
    return result;
}

void ExecutionCoordinator::cancelRuns(const UuidSet& ruleIDs, const RuleExecutionOutcome& reason) {
    std::vector<std::shared_ptr<RuleExecution>> runs;
    for (const QUuid& ruleID : ruleIDs) {
        const auto found = m_state->activeExecutionsByRuleID.constFind(ruleID);
        if (found != m_state->activeExecutionsByRuleID.cend()) {
            runs.insert(runs.end(), found->begin(), found->end());
        }
    }
    for (const auto& run : runs) {
        run->requestTermination(reason);
    }
}

void ExecutionCoordinator::cancelRunsExcept(const UuidSet& keptRuleIDs, const RuleExecutionOutcome& reason) {
    cancelRunsExcept([&keptRuleIDs](const QUuid& ruleID) { return keptRuleIDs.contains(ruleID); }, reason);
}

void ExecutionCoordinator::cancelRunsExcept(const std::function<bool(const QUuid&)>& isKept,
                                            const RuleExecutionOutcome& reason) {
    UuidSet cancelled;
    for (auto it = m_state->activeExecutionsByRuleID.cbegin(); it != m_state->activeExecutionsByRuleID.cend();
         ++it) {
        if (!isKept(it.key())) {
            cancelled.insert(it.key());
        }
    }
    cancelRuns(cancelled, reason);
    m_state->lastTriggeredAtByRuleID.removeIf([&](const auto& entry) { return !isKept(entry.key()); });
}

void ExecutionCoordinator::cancelAll(const RuleExecutionOutcome& reason) {
    m_state->isStopping = true;
    std::vector<std::shared_ptr<RuleExecution>> runs;
    for (const auto& ruleRuns : std::as_const(m_state->activeExecutionsByRuleID)) {
        runs.insert(runs.end(), ruleRuns.begin(), ruleRuns.end());
    }
    for (const auto& run : runs) {
        run->requestTermination(reason);
    }
    m_state->lastTriggeredAtByRuleID.clear();
}

std::shared_ptr<RuleExecution> ExecutionCoordinator::activeExecution(const QUuid& executionID) const {
    return m_state->activeExecutionsByID.value(executionID);
}

std::vector<std::shared_ptr<RuleExecution>>
ExecutionCoordinator::activeExecutions(const QUuid& ruleID) const {
    return m_state->activeExecutionsByRuleID.value(ruleID);
}

std::optional<QDateTime> ExecutionCoordinator::lastTriggeredAt(const QUuid& ruleID) const {
    const auto found = m_state->lastTriggeredAtByRuleID.constFind(ruleID);
    return found == m_state->lastTriggeredAtByRuleID.cend() ? std::nullopt : std::optional(*found);
}

void ExecutionCoordinator::State::finish(const RuleExecution& run) {
    startedExecutionIDs.remove(run.id());
    activeExecutionsByID.remove(run.id());
    auto found = activeExecutionsByRuleID.find(run.rule().id);
    if (found != activeExecutionsByRuleID.end()) {
        std::erase_if(*found, [&](const auto& filed) { return filed->id() == run.id(); });
        if (found->empty()) {
            activeExecutionsByRuleID.erase(found);
        }
    }
}

} // namespace mivo
