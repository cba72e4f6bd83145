#include "engine/triggers/rule_trigger_event_stream.h"

namespace mivo {

RuleTriggerEventStream::RuleTriggerEventStream()
    : m_state(std::make_shared<State>())
    , m_requests(std::make_shared<Requests>()) {}

RuleTriggerEventStream::~RuleTriggerEventStream() { finish(); }

bool RuleTriggerEventStream::yield(RuleTriggerEvent event) {
    if (m_state->finished) {
        return false;
    }
    m_state->events.push_back(std::move(event));
    // The state may outlive this stream while the woken reader runs.
    const auto state = m_state;
    state->waitList.wakeFirst();
    return true;
}

void RuleTriggerEventStream::finish() {
    if (m_state->finished) {
        return;
    }
    m_state->finished = true;
    const auto state = m_state;
    const auto requests = m_requests;
    requests->finished = true;
    state->waitList.wakeAll();
    requests->waitList.wakeAll();
}

void RuleTriggerEventStream::requestUpdate() {
    if (m_requests->finished || m_requests->pending) {
        return;
    }
    m_requests->pending = true;
    const auto requests = m_requests;
    requests->waitList.wakeFirst();
}

QCoro::Task<bool> RuleTriggerEventStream::nextUpdateRequest(CancellationToken token) {
    const auto requests = m_requests;
    while (true) {
        if (token.isCancelled() || requests->finished) {
            co_return false;
        }
        if (std::exchange(requests->pending, false)) {
            co_return true;
        }
        CoroutineWaitAwaiter<Requests> awaiter(requests, token);
        co_await awaiter;
    }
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
        CoroutineWaitAwaiter<State> awaiter(state, token);
        co_await awaiter;
    }
}

} // namespace mivo
