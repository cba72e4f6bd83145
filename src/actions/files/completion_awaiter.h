#pragma once

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>

namespace mivo {

/// Awaits a request that answers once through a completion, on the main thread (possibly
/// before the request returns). Later answers are ignored.
template <typename T> class CompletionAwaiter {
public:
    using Start = std::function<void(std::function<void(T)>)>;
    explicit CompletionAwaiter(Start start)
        : m_start(std::move(start)) {}

    bool await_ready() const { return false; }
    bool await_suspend(std::coroutine_handle<> handle) {
        m_state->handle = handle;
        m_start([state = m_state](T value) {
            if (state->value) {
                return;
            }
            state->value.emplace(std::move(value));
            if (state->suspended) {
                state->handle.resume();
            }
        });
        if (m_state->value) {
            return false;
        }
        m_state->suspended = true;
        return true;
    }
    T await_resume() { return std::move(*m_state->value); }

private:
    struct State {
        std::optional<T> value;
        std::coroutine_handle<> handle;
        bool suspended = false;
    };
    Start m_start;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace mivo
