#pragma once

#include "shared/serial_queue.h"

#include <QMetaObject>
#include <QObject>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace mivo {

/// Awaiting it runs `work` on a serial queue and resumes the awaiting coroutine on the thread
/// of `context` (the main thread), with the work's value or its exception. One queued call
/// and one posted event per hop: the logger makes this hop for every entry, so it stays lean.
///
/// `context` must outlive the queue's pending work: destroy the queue (which runs what is
/// queued) before it. Keep the awaiter in a named variable (GCC 12 may destroy a braced
/// temporary awaiter twice); its state lives behind a shared pointer.
template <typename T> class QueueCall final {
public:
    QueueCall(SerialQueue& queue, QObject& context, std::function<T()> work)
        : m_queue(queue)
        , m_context(&context)
        , m_state(std::make_shared<State>()) {
        m_state->work = std::move(work);
    }

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> handle) {
        m_queue.async([state = m_state, context = m_context, handle] {
            try {
                state->value.emplace(state->work());
            } catch (...) {
                state->error = std::current_exception();
            }
            QMetaObject::invokeMethod(
                context, [handle] { handle.resume(); }, Qt::QueuedConnection);
        });
    }

    T await_resume() {
        if (m_state->error) {
            std::rethrow_exception(m_state->error);
        }
        return std::move(*m_state->value);
    }

private:
    struct State {
        std::function<T()> work;
        std::optional<T> value;
        std::exception_ptr error;
    };

    SerialQueue& m_queue;
    QObject* m_context;
    std::shared_ptr<State> m_state;
};

} // namespace mivo
