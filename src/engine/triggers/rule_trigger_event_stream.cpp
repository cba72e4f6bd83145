#include "engine/triggers/rule_trigger_event_stream.h"

namespace mivo {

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
    state->waitList.wakeFirst();
    return true;
}

void RuleTriggerEventStream::finish() {
    if (m_state->finished) {
        return;
    }
    m_state->finished = true;
    const auto state = m_state;
    state->waitList.wakeAll();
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
