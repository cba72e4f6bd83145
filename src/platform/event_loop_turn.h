#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <coroutine>

namespace mivo {

/// `co_await NextEventLoopTurn{}` resumes the coroutine on a later turn of the main thread's
/// event loop (at once when there is no application object), so that what the caller started
/// answers after the call that started it has returned. Main thread.
struct NextEventLoopTurn {
    bool await_ready() const noexcept { return QCoreApplication::instance() == nullptr; }
    void await_suspend(std::coroutine_handle<> handle) const {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
    }
    void await_resume() const noexcept {}
};

} // namespace mivo
