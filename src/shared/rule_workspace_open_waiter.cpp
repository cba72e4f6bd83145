#include "shared/rule_workspace_open_waiter.h"

#include <QCoreApplication>
#include <QThread>
#include <coroutine>
#include <memory>

namespace mivo {

RuleWorkspaceOpenTimeout::RuleWorkspaceOpenTimeout()
    : RuleCodedError(QStringLiteral("workspace_open_timeout"),
                     QStringLiteral("The workspace open request did not return within 10 seconds.")) {}

namespace {

struct WaitState {
    bool complete = false;
    bool cancelled = false;
    bool suspending = false;
    RuleWorkspaceOpenResult result;
    std::coroutine_handle<> handle;
    ClockTimer timer;
    CancellationRegistration registration;
};

// First completion wins. A completion that arrives while the waiter is still starting only
// records its answer; the waiter then does not suspend at all.
void complete(const std::shared_ptr<WaitState>& state, RuleWorkspaceOpenResult result, bool cancelled) {
    if (state->complete) {
        return;
    }
    state->complete = true;
    state->cancelled = cancelled;
    state->result = std::move(result);
    state->timer.stop();
    if (state->suspending) {
        return;
    }
    if (auto handle = std::exchange(state->handle, {})) {
        handle.resume();
    }
}

// Copyable: all its state is shared, since GCC 12 copies an awaiter named in a co_await.
class OpenAwaiter {
public:
    OpenAwaiter(RuleWorkspaceOpenWaiter::Request request, Clock& clock, CancellationToken token,
                Clock::Duration timeout)
        : m_state(std::make_shared<WaitState>())
        , m_request(std::move(request))
        , m_clock(&clock)
        , m_token(std::move(token))
        , m_timeout(timeout) {}

    bool await_ready() const noexcept { return m_token.isCancelled(); }

    bool await_suspend(std::coroutine_handle<> handle) {
        auto state = m_state;
        std::weak_ptr<WaitState> weak = state;
        state->handle = handle;
        state->suspending = true;
        state->registration = m_token.onCancel([weak] {
            if (auto s = weak.lock()) {
                complete(s, {}, true);
            }
        });
        if (!state->complete) {
            m_request([weak](std::optional<OpenedApplication> application, std::optional<QString> error) {
                auto deliver = [weak, application = std::move(application), error = std::move(error)] {
                    auto s = weak.lock();
                    if (!s) {
                        return;
                    }
                    RuleWorkspaceOpenResult result;
                    result.application = application;
                    if (error) {
                        result.error = RuleCodedError(QStringLiteral("workspace_open_failed"), *error);
                    }
                    complete(s, std::move(result), false);
                };
                auto* app = QCoreApplication::instance();
                if (app && QThread::currentThread() != app->thread()) {
                    QMetaObject::invokeMethod(app, std::move(deliver), Qt::QueuedConnection);
                } else {
                    deliver();
                }
            });
        }
        if (!state->complete) {
            state->timer = m_clock->startTimer(m_timeout, [weak] {
                if (auto s = weak.lock()) {
                    RuleWorkspaceOpenResult timedOut;
                    timedOut.error = RuleWorkspaceOpenTimeout();
                    complete(s, std::move(timedOut), false);
                }
            });
        }
        state->suspending = false;
        if (state->complete) {
            state->handle = {};
            return false;
        }
        return true;
    }

    RuleWorkspaceOpenResult await_resume() {
        m_state->registration.reset();
        m_state->timer.stop();
        if (!m_state->complete || m_state->cancelled) {
            throw CancellationError();
        }
        return std::move(m_state->result);
    }

private:
    std::shared_ptr<WaitState> m_state;
    RuleWorkspaceOpenWaiter::Request m_request;
    Clock* m_clock;
    CancellationToken m_token;
    Clock::Duration m_timeout;
};

} // namespace

QCoro::Task<RuleWorkspaceOpenResult> RuleWorkspaceOpenWaiter::wait(Request request, Clock& clock,
                                                                   CancellationToken token,
                                                                   Clock::Duration timeout) {
    // A named awaiter: GCC 12 destroys a braced temporary one twice.
    OpenAwaiter awaiter(std::move(request), clock, std::move(token), timeout);
    co_return co_await awaiter;
}

} // namespace mivo
