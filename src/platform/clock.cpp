#include "platform/clock.h"

#include "platform/rule_coded_error.h"

#include <coroutine>

namespace mivo {

ClockTimer::ClockTimer(ClockTimer&& other) noexcept
    : m_clock(std::exchange(other.m_clock, nullptr))
    , m_id(std::exchange(other.m_id, 0)) {}

ClockTimer& ClockTimer::operator=(ClockTimer&& other) noexcept {
    if (this != &other) {
        stop();
        m_clock = std::exchange(other.m_clock, nullptr);
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

void ClockTimer::stop() {
    if (m_clock && m_id != 0) {
        m_clock->cancel(m_id);
    }
    m_clock = nullptr;
    m_id = 0;
}

bool ClockTimer::isActive() const { return m_clock && m_id != 0 && m_clock->isScheduled(m_id); }

ClockTimer Clock::startTimer(Duration delay, std::function<void()> callback, bool repeating) {
    const Duration deadline = continuousNow() + std::max(delay, Duration::zero());
    const Duration interval = repeating ? std::max(delay, Duration(1)) : Duration::zero();
    return ClockTimer(this, schedule(deadline, interval, std::move(callback)));
}

namespace {

// Completes when the timer fires or the token is cancelled, whichever is first. Copyable (all
// state is shared), since GCC 12 copies an awaiter named in a co_await.
class SleepAwaiter {
public:
    SleepAwaiter(Clock* clock, Clock::Duration delay, CancellationToken token)
        : m_state(std::make_shared<State>()) {
        m_state->clock = clock;
        m_state->delay = delay;
        m_state->token = std::move(token);
    }

    bool await_ready() const noexcept { return m_state->token.isCancelled(); }

    void await_suspend(std::coroutine_handle<> handle) {
        State& s = *m_state;
        s.handle = handle;
        std::weak_ptr<State> weak = m_state;
        auto finish = [weak](bool cancelled) {
            auto state = weak.lock();
            if (!state || state->finished) {
                return;
            }
            state->finished = true;
            state->cancelled = cancelled;
            state->handle.resume();
        };
        s.timer = s.clock->startTimer(s.delay, [finish] { finish(false); });
        s.registration = s.token.onCancel([finish] { finish(true); });
    }

    void await_resume() {
        State& s = *m_state;
        s.timer.stop();
        s.registration.reset();
        if (s.token.isCancelled() && (s.cancelled || !s.finished)) {
            throw CancellationError();
        }
    }

private:
    struct State {
        Clock* clock = nullptr;
        Clock::Duration delay{};
        CancellationToken token;
        std::coroutine_handle<> handle;
        bool finished = false;
        bool cancelled = false;
        ClockTimer timer;
        CancellationRegistration registration;
    };
    std::shared_ptr<State> m_state;
};

} // namespace

QCoro::Task<void> Clock::sleep(Duration delay, CancellationToken token) {
    // GCC 12 destroys a braced temporary awaiter twice; a named one is safe.
    SleepAwaiter awaiter(this, delay, std::move(token));
    co_await awaiter;
}

} // namespace mivo
