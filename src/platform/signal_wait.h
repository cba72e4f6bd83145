#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mivo {

namespace detail {

struct SignalWaitState {
    std::coroutine_handle<> waiter;
    std::optional<bool> emitted;

    void finish(bool signalled) {
        if (emitted) {
            return;
        }
        emitted = signalled;
        if (auto handle = std::exchange(waiter, {})) {
            handle.resume();
        }
    }
};

struct LaterDeletion {
    void operator()(QObject* object) const { object->deleteLater(); }
};

struct SignalWaitAwaiter {
    std::shared_ptr<SignalWaitState> state;
    bool await_ready() const noexcept { return state->emitted.has_value(); }
    void await_suspend(std::coroutine_handle<> handle) noexcept { state->waiter = handle; }
    void await_resume() const noexcept {}
};

} // namespace detail

/// Waits, from a later turn of the event loop, for the next emission of `signal` by `sender`;
/// true when it came, false when `bound` passed first or the sender went. Emissions after the
/// first, however many arrive in one turn, are ignored, and none reaches the wait once it has
/// ended. Main thread.
template <typename Sender, typename Signal>
QCoro::Task<bool> nextEmission(Sender* sender, Signal signal, std::chrono::milliseconds bound) {
    auto state = std::make_shared<detail::SignalWaitState>();
    if (!sender) {
        co_return false;
    }
    // The connections and the timer live on `context`: removed with it, their calls that are still
    // queued go with them. The wait is resumed from one of its calls, so it goes once that call
    // has returned.
    const std::unique_ptr<QObject, detail::LaterDeletion> context(new QObject);
    const std::weak_ptr<detail::SignalWaitState> weak = state;
    const auto finish = [weak](bool signalled) {
        if (const auto held = weak.lock()) {
            held->finish(signalled);
        }
    };
    QObject::connect(
        sender, signal, context.get(), [finish] { finish(true); }, Qt::QueuedConnection);
    QObject::connect(
        sender, &QObject::destroyed, context.get(), [finish] { finish(false); }, Qt::QueuedConnection);
    QTimer::singleShot(bound, context.get(), [finish] { finish(false); });
    // A named awaiter: GCC 12 destroys a braced temporary one twice.
    detail::SignalWaitAwaiter awaiter{state};
    co_await awaiter;
    co_return *state->emitted;
}

} // namespace mivo
