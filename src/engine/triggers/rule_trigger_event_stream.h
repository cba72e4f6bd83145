#pragma once

#include "engine/triggers/rule_trigger_event.h"
#include "platform/cancellation_token.h"
#include "platform/coroutine_wait_list.h"

#include <deque>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mivo {

/// A provider's stream of trigger events: an unbounded queue on the main thread. The provider
/// makes it once, when it is created, yields into it for its whole life and finishes it at
/// shutdown; the subscription coordinator reads it. No event is dropped while the stream is
/// open: a reader that is not waiting finds the events queued.
///
/// A waiting reader resumes inline from `yield`, so it runs up to its next suspension before
/// `yield` returns. Main thread only.
class RuleTriggerEventStream final {
public:
    RuleTriggerEventStream();
    /// Finishes the stream: a reader still waiting ends as if the provider had finished it.
    ~RuleTriggerEventStream();
    RuleTriggerEventStream(const RuleTriggerEventStream&) = delete;
    RuleTriggerEventStream& operator=(const RuleTriggerEventStream&) = delete;

    /// Queues the event for the reader; false (and dropped) once the stream is finished.
    bool yield(RuleTriggerEvent event);
    /// Ends the stream: readers get the queued events, then none. Idempotent.
    void finish();
    bool isFinished() const { return m_state->finished; }
    /// Events queued and not yet read.
    std::size_t pendingCount() const { return m_state->events.size(); }

    /// The next event, or none once the stream is finished and drained, or when `token` fires
    /// (the event stays queued for the next reader).
    QCoro::Task<std::optional<RuleTriggerEvent>> next(CancellationToken token = {});

    /// The provider asks to be handed its keys again: what kept some of them from being served,
    /// or let it serve them, changed by itself (a watched folder came or went). Requests not yet
    /// taken are one; none once the stream is finished. A waiting reader resumes inline.
    void requestUpdate();
    /// Waits for a request and takes it: true, or false once the stream is finished or when
    /// `token` fires.
    QCoro::Task<bool> nextUpdateRequest(CancellationToken token = {});

private:
    struct State {
        std::deque<RuleTriggerEvent> events;
        CoroutineWaitList waitList;
        bool finished = false;

        bool ready() const { return !events.empty() || finished; }
    };

    struct Requests {
        CoroutineWaitList waitList;
        bool pending = false;
        bool finished = false;

        bool ready() const { return pending || finished; }
    };

    std::shared_ptr<State> m_state;
    std::shared_ptr<Requests> m_requests;
};

} // namespace mivo
