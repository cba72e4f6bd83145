#pragma once

#include "platform/cancellation_token.h"
#include "platform/rule_coded_error.h"

#include <coroutine>
#include <memory>
#include <qcoro/qcorotask.h>
#include <vector>

namespace mivo {

/// A flag that coroutines can wait for. Once set it stays set; every waiter resumes on the
/// thread that sets it. Main thread only.
class AsyncEvent {
public:
    AsyncEvent()
        : m_state(std::make_shared<State>()) {}

    bool isSet() const { return m_state->set; }

    /// Sets the flag and resumes every waiter, in the order they began to wait.
    void set() {
        if (m_state->set) {
            return;
        }
        m_state->set = true;
        auto waiters = std::move(m_state->waiters);
        m_state->waiters.clear();
        for (auto& waiter : waiters) {
            if (auto handle = std::exchange(waiter->handle, {})) {
                handle.resume();
            }
        }
    }

    /// Completes when the flag is set; throws CancellationError when `token` fires first.
    QCoro::Task<void> wait(CancellationToken token = {}) const {
        // A named awaiter: GCC 12 destroys a braced temporary one twice.
        Awaiter awaiter(m_state, std::move(token));
        co_await awaiter;
    }

private:
    struct Waiter {
        std::coroutine_handle<> handle;
        bool cancelled = false;
    };
    struct State {
        bool set = false;
        std::vector<std::shared_ptr<Waiter>> waiters;
    };

    // Copyable: all its state is shared, since GCC 12 copies an awaiter named in a co_await.
    class Awaiter {
    public:
        Awaiter(std::shared_ptr<State> state, CancellationToken token)
            : m_state(std::move(state))
            , m_token(std::move(token))
            , m_waiter(std::make_shared<Waiter>())
            , m_registration(std::make_shared<CancellationRegistration>()) {}

        bool await_ready() const noexcept { return m_state->set || m_token.isCancelled(); }

        void await_suspend(std::coroutine_handle<> handle) {
            m_waiter->handle = handle;
            m_state->waiters.push_back(m_waiter);
            std::weak_ptr<Waiter> weak = m_waiter;
            *m_registration = m_token.onCancel([weak] {
                if (auto waiter = weak.lock()) {
                    waiter->cancelled = true;
                    if (auto handle = std::exchange(waiter->handle, {})) {
                        handle.resume();
                    }
                }
            });
        }

        void await_resume() {
            m_registration->reset();
            if (!m_state->set && (m_waiter->cancelled || m_token.isCancelled())) {
                std::erase(m_state->waiters, m_waiter);
                throw CancellationError();
            }
        }

    private:
        std::shared_ptr<State> m_state;
        CancellationToken m_token;
        std::shared_ptr<Waiter> m_waiter;
        std::shared_ptr<CancellationRegistration> m_registration;
    };

    std::shared_ptr<State> m_state;
};

} // namespace mivo
