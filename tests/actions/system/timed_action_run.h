#pragma once

#include "engine/actions/rule_action_handler.h"
#include "engine/records/rule_logger_error_info.h"
#include "platform/sim/simulated_clock.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace mivo::test {

/// How an action run ended on the simulated clock, and when.
struct TimedActionRun {
    bool done = false;
    /// Continuous time from the start to the end.
    Clock::Duration at{};
    std::optional<RuleActionExecutionResult> result;
    /// The coded error it threw: code and details as the log keeps them.
    std::optional<QString> code;
    RuleLoggerDetails details;
    bool cancelled = false;

    /// The result's log details, or the error's.
    const RuleLoggerDetails& logged() const { return result ? result->logDetails : details; }
    /// The success reason or the error code.
    QString ending() const { return result ? result->outcome.reason().code : code.value_or(QString()); }
};

/// Runs `task`, moving the clock on in steps of `step` until it ends or `limit` passed.
inline TimedActionRun runOnClock(SimulatedClock& clock, QCoro::Task<RuleActionExecutionResult> task,
                                 Clock::Duration step = std::chrono::milliseconds(10),
                                 Clock::Duration limit = std::chrono::seconds(30),
                                 const std::function<void(Clock::Duration)>& onStep = {}) {
    auto run = std::make_shared<TimedActionRun>();
    const Clock::Duration start = clock.continuousNow();
    auto watch = [](QCoro::Task<RuleActionExecutionResult> running, std::shared_ptr<TimedActionRun> state,
                    SimulatedClock& c, Clock::Duration begun) -> QCoro::Task<void> {
        try {
            state->result.emplace(co_await running);
        } catch (const CancellationError&) {
            state->cancelled = true;
        } catch (const RuleCodedError& error) {
            state->code = error.code();
            state->details = RuleLoggerErrorInfo::make(error).details;
        }
        state->at = c.continuousNow() - begun;
        state->done = true;
    };
    QCoro::Task<void> watching = watch(std::move(task), run, clock, start);
    while (!run->done && clock.continuousNow() - start < limit) {
        clock.advance(step);
        if (onStep) {
            onStep(clock.continuousNow() - start);
        }
    }
    EXPECT_TRUE(run->done) << "the run did not end within the limit";
    return *run;
}

} // namespace mivo::test
