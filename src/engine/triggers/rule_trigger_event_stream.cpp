#include "engine/triggers/rule_trigger_event_stream.h"

#include <algorithm>

namespace mivo {

void RuleTriggerEventStream::State::wakeFirst() {
    while (!waiters.empty()) {
        const std::shared_ptr<Waiter> waiter = waiters.front();
        waiters.pop_front();
        if (auto handle = std::exchange(waiter->handle, {})) {
            handle.resume();
            return;
        }
    }
}

void RuleTriggerEventStream::State::wakeAll() {
    auto all = std::move(waiters);
    waiters.clear();
    for (const auto& waiter : all) {
        if (auto handle = std::exchange(waiter->handle, {})) {
            handle.resume();
        }
    }
}

RuleTriggerEventStream::RuleTriggerEventStream()
    : m_state(std::make_shared<State>()) {}

RuleTriggerEventStream::~RuleTriggerEventStream() { finish(); }

bool RuleTriggerEventStream::yield(RuleTriggerEvent event) {
    if (m_state->finished) {
        return false;
    }
    m_state->events.push_back(std::move(event));
    // The state may outlive this stream while the woken reader runs.
    const auto state = m_state;
    state->wakeFirst();
    return true;
}

void RuleTriggerEventStream::finish() {
    if (m_state->finished) {
        return;
    }
    m_state->finished = true;
    const auto state = m_state;
    state->wakeAll();
}

QCoro::Task<std::optional<RuleTriggerEvent>> RuleTriggerEventStream::next(CancellationToken token) {
    const auto state = m_state;
    while (true) {
        if (token.isCancelled()) {
            co_return std::nullopt;
        }
        if (!state->events.empty()) {
            RuleTriggerEvent event = std::move(state->events.front());
            state->events.pop_front();
            co_return event;
        }
        if (state->finished) {
            co_return std::nullopt;
        }
        // A named awaiter: GCC 12 destroys a braced temporary one twice.
        Awaiter awaiter(state, token);
        co_await awaiter;
    }
}

RuleTriggerEventStream::Awaiter::Awaiter(std::shared_ptr<State> state, CancellationToken token)
    : m_state(std::move(state))
    , m_token(std::move(token))
    , m_waiter(std::make_shared<Waiter>())
    , m_registration(std::make_shared<CancellationRegistration>()) {}

bool RuleTriggerEventStream::Awaiter::await_ready() const noexcept {
    return !m_state->events.empty() || m_state->finished || m_token.isCancelled();
}

void RuleTriggerEventStream::Awaiter::await_suspend(std::coroutine_handle<> handle) {
    m_waiter->handle = handle;
    m_state->waiters.push_back(m_waiter);
    std::weak_ptr<Waiter> weak = m_waiter;
    *m_registration = m_token.onCancel([weak] {
        if (auto waiter = weak.lock()) {
            if (auto handle = std::exchange(waiter->handle, {})) {
                handle.resume();
            }
        }
    });
}

void RuleTriggerEventStream::Awaiter::await_resume() {
    m_registration->reset();
    std::erase(m_state->waiters, m_waiter);
}

} // namespace mivo
