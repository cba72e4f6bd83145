#pragma once

#include "platform/cancellation_token.h"

#include <algorithm>
#include <coroutine>
#include <deque>
#include <memory>
#include <utility>

namespace mivo {

/// Coroutines suspended until their owner wakes them, each one also ended by its own
/// cancellation token. The main-thread primitives that hand coroutines something (a flag, a
/// queue of events) keep one in their shared state. Main thread only.
class CoroutineWaitList {
public:
    struct Waiter {
        std::coroutine_handle<> handle;
        bool cancelled = false;
    };

    /// Resumes the longest-waiting coroutine that is still suspended.
    void wakeFirst() {
        while (!m_waiters.empty()) {
            const std::shared_ptr<Waiter> waiter = m_waiters.front();
            m_waiters.pop_front();
            if (auto handle = std::exchange(waiter->handle, {})) {
                handle.resume();
                return;
            }
        }
    }

    /// Resumes every waiting coroutine, in the order they began to wait.
    void wakeAll() {
        auto waiters = std::move(m_waiters);
        m_waiters.clear();
        for (const auto& waiter : waiters) {
            if (auto handle = std::exchange(waiter->handle, {})) {
                handle.resume();
            }
        }
    }

    void add(std::shared_ptr<Waiter> waiter) { m_waiters.push_back(std::move(waiter)); }
    void remove(const std::shared_ptr<Waiter>& waiter) { std::erase(m_waiters, waiter); }

private:
    std::deque<std::shared_ptr<Waiter>> m_waiters;
};

/// Waits on `state->waitList` until the owner wakes it or `token` fires; `co_await` gives true
/// when the token ended the wait. `State` has a `CoroutineWaitList waitList` and a
/// `bool ready() const` that says there is no need to wait. The state is held shared, so the
/// owner may be destroyed while the woken coroutine runs.
///
/// Copyable, with all its state shared: GCC 12 copies an awaiter named in a co_await, and
/// destroys a braced temporary one twice, so callers name it.
template <typename State> class CoroutineWaitAwaiter {
public:
    CoroutineWaitAwaiter(std::shared_ptr<State> state, CancellationToken token)
        : m_state(std::move(state))
        , m_token(std::move(token))
        , m_waiter(std::make_shared<CoroutineWaitList::Waiter>())
        , m_registration(std::make_shared<CancellationRegistration>()) {}

    bool await_ready() const noexcept { return m_state->ready() || m_token.isCancelled(); }

    void await_suspend(std::coroutine_handle<> handle) {
        m_waiter->handle = handle;
        m_state->waitList.add(m_waiter);
        std::weak_ptr<CoroutineWaitList::Waiter> weak = m_waiter;
        *m_registration = m_token.onCancel([weak] {
            if (auto waiter = weak.lock()) {
                waiter->cancelled = true;
                if (auto handle = std::exchange(waiter->handle, {})) {
                    handle.resume();
                }
            }
        });
    }

    bool await_resume() {
        m_registration->reset();
        m_state->waitList.remove(m_waiter);
        return m_waiter->cancelled || m_token.isCancelled();
    }

private:
    std::shared_ptr<State> m_state;
    CancellationToken m_token;
    std::shared_ptr<CoroutineWaitList::Waiter> m_waiter;
    std::shared_ptr<CancellationRegistration> m_registration;
};

} // namespace mivo
