#pragma once

#include "platform/cancellation_token.h"
#include "platform/coroutine_wait_list.h"
#include "platform/rule_coded_error.h"

#include <memory>
#include <qcoro/qcorotask.h>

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
        m_state->waitList.wakeAll();
    }

    /// Completes when the flag is set; throws CancellationError when `token` fires first.
    QCoro::Task<void> wait(CancellationToken token = {}) const {
        const auto state = m_state;
        // A named awaiter: GCC 12 destroys a braced temporary one twice.
        CoroutineWaitAwaiter<State> awaiter(state, std::move(token));
        const bool cancelled = co_await awaiter;
        if (cancelled && !state->set) {
            throw CancellationError();
        }
    }

private:
    struct State {
        bool set = false;
        CoroutineWaitList waitList;

        bool ready() const { return set; }
    };

    std::shared_ptr<State> m_state;
};

} // namespace mivo
