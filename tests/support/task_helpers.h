#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <exception>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>
#include <type_traits>

namespace mivo::test {

/// How long a system test waits for the window manager to show or activate a window, in ms:
/// generous, since other tests keep the machine busy beside it.
inline constexpr int kWindowManagerBound = 20000;

using namespace std::chrono_literals;

/// Thrown by runTask when the task did not finish within its limit.
struct TaskTimedOut : std::runtime_error {
    using std::runtime_error::runtime_error;
};

namespace detail {
/// Spins the event loop until `done()` holds or `limit` passes; reports a failure when the loop
/// was blocked (no turn for longer than `blockLimit`), since nothing may block the main thread.
/// The limit leaves room for a loaded machine running many tests at once.
bool spinUntil(const std::function<bool()>& done, std::chrono::milliseconds limit,
               std::chrono::milliseconds blockLimit = 2000ms);
} // namespace detail

/// Runs `task` in the event loop to completion with a hard limit, and returns its value or
/// rethrows its exception. A task still running at the limit fails the test.
template <typename T> T runTask(QCoro::Task<T> task, std::chrono::milliseconds limit = 5000ms) {
    struct Outcome {
        bool done = false;
        std::exception_ptr error;
        std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    };
    auto outcome = std::make_shared<Outcome>();
    auto wrapper = [](QCoro::Task<T> t, std::shared_ptr<Outcome> o) -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await t;
                o->value = true;
            } else {
                o->value.emplace(co_await t);
            }
        } catch (...) {
            o->error = std::current_exception();
        }
        o->done = true;
    };
    auto running = wrapper(std::move(task), outcome);
    if (!detail::spinUntil([&] { return outcome->done; }, limit)) {
        ADD_FAILURE() << "task did not finish within " << limit.count() << " ms";
        throw TaskTimedOut("task did not finish in time");
    }
    if (outcome->error) {
        std::rethrow_exception(outcome->error);
    }
    if constexpr (!std::is_void_v<T>) {
        return std::move(*outcome->value);
    }
}

/// A task started now and watched while the test drives time by hand (SimulatedClock
/// resumes coroutines inline, so no event loop is needed).
template <typename T> class TaskProbe {
public:
    explicit TaskProbe(QCoro::Task<T> task)
        : m_state(std::make_shared<State>()) {
        m_running = watch(std::move(task), m_state);
    }

    bool done() const { return m_state->done; }
    bool failed() const { return m_state->error != nullptr; }
    /// Rethrows the task's exception as `E` or fails.
    template <typename E> bool threw() const {
        if (!m_state->error) {
            return false;
        }
        try {
            std::rethrow_exception(m_state->error);
        } catch (const E&) {
            return true;
        } catch (...) {
            return false;
        }
    }
    const auto& value() const { return *m_state->value; }

private:
    struct State {
        bool done = false;
        std::exception_ptr error;
        std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    };
    static QCoro::Task<void> watch(QCoro::Task<T> task, std::shared_ptr<State> state) {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await task;
                state->value = true;
            } else {
                state->value.emplace(co_await task);
            }
        } catch (...) {
            state->error = std::current_exception();
        }
        state->done = true;
    }

    std::shared_ptr<State> m_state;
    QCoro::Task<void> m_running;
};

} // namespace mivo::test
