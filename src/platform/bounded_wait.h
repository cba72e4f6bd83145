#pragma once

#include "platform/cancellation_token.h"
#include "platform/clock.h"
#include "platform/rule_coded_error.h"

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <type_traits>

namespace mivo {

/// Which of the three ended a bounded wait.
enum class WaitEnd { Completed, TimedOut, Cancelled };

template <typename T> struct BoundedResult {
    WaitEnd end = WaitEnd::Completed;
    std::optional<T> value; ///< Set when the operation completed.
};

template <> struct BoundedResult<void> { WaitEnd end = WaitEnd::Completed; };

namespace detail {

template <typename T> struct RaceState {
    using Stored = std::conditional_t<std::is_void_v<T>, bool, T>;
    std::coroutine_handle<> waiter;
    bool finished = false;
    WaitEnd end = WaitEnd::Completed;
    std::optional<Stored> value;
    std::exception_ptr error;

    void finish(WaitEnd how) {
        if (finished) {
            return;
        }
        finished = true;
        end = how;
        if (auto handle = std::exchange(waiter, {})) {
            handle.resume();
        }
    }
};

template <typename T> QCoro::Task<void> runRaced(QCoro::Task<T> task, std::shared_ptr<RaceState<T>> state) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            state->value = true;
        } else {
            auto result = co_await task;
            state->value.emplace(std::move(result));
        }
    } catch (...) {
        state->error = std::current_exception();
    }
    state->finish(WaitEnd::Completed);
}

template <typename T> struct RaceAwaiter {
    std::shared_ptr<RaceState<T>> state;
    bool await_ready() const noexcept { return state->finished; }
    void await_suspend(std::coroutine_handle<> handle) { state->waiter = handle; }
    void await_resume() const noexcept {}
};

} // namespace detail

/// Awaits `operation` for at most `timeout` (none: unbounded) and until `token` fires, and says
/// which of the three ended the wait. An exception thrown by the operation is rethrown.
///
/// A wait that ends by timeout or cancellation stops waiting but cannot stop the operation:
/// pass the same token down to it so that it ends, too.
template <typename T>
QCoro::Task<BoundedResult<T>> awaitBounded(QCoro::Task<T> operation, Clock& clock,
                                           std::optional<Clock::Duration> timeout,
                                           CancellationToken token = {}) {
    auto state = std::make_shared<detail::RaceState<T>>();
    if (token.isCancelled()) {
        BoundedResult<T> cancelled;
        cancelled.end = WaitEnd::Cancelled;
        co_return cancelled;
    }
    // Started eagerly and left to finish on its own if the wait ends first.
    [[maybe_unused]] auto runner = detail::runRaced<T>(std::move(operation), state);
    ClockTimer timer;
    if (timeout && !state->finished) {
        timer = clock.startTimer(*timeout, [weak = std::weak_ptr(state)] {
            if (auto s = weak.lock()) {
                s->finish(WaitEnd::TimedOut);
            }
        });
    }
    auto registration = token.onCancel([weak = std::weak_ptr(state)] {
        if (auto s = weak.lock()) {
            s->finish(WaitEnd::Cancelled);
        }
    });
    // GCC 12 destroys a braced temporary awaiter twice; a named one is safe.
    detail::RaceAwaiter<T> awaiter{state};
    co_await awaiter;
    timer.stop();
    registration.reset();
    if (state->end == WaitEnd::Completed && state->error) {
        std::rethrow_exception(state->error);
    }
    if constexpr (std::is_void_v<T>) {
        co_return BoundedResult<void>{state->end};
    } else {
        BoundedResult<T> result;
        result.end = state->end;
        if (state->end == WaitEnd::Completed) {
            result.value = std::move(state->value);
        }
        co_return result;
    }
}

/// Awaits `operation` until `token` fires; throws CancellationError when it fires first.
template <typename T>
QCoro::Task<T> awaitCancellable(QCoro::Task<T> operation, Clock& clock, CancellationToken token) {
    auto result = co_await awaitBounded<T>(std::move(operation), clock, std::nullopt, std::move(token));
    if (result.end == WaitEnd::Cancelled) {
        throw CancellationError();
    }
    if constexpr (!std::is_void_v<T>) {
        co_return std::move(*result.value);
    }
}

/// Awaits `operation` for at most `timeout` and until `token` fires; throws TimeoutError or
/// CancellationError when the wait ends that way.
template <typename T>
QCoro::Task<T> awaitWithin(QCoro::Task<T> operation, Clock& clock, Clock::Duration timeout,
                           CancellationToken token = {}) {
    auto result = co_await awaitBounded<T>(std::move(operation), clock, timeout, std::move(token));
    if (result.end == WaitEnd::Cancelled) {
        throw CancellationError();
    }
    if (result.end == WaitEnd::TimedOut) {
        throw TimeoutError();
    }
    if constexpr (!std::is_void_v<T>) {
        co_return std::move(*result.value);
    }
}

} // namespace mivo
