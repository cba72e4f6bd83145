#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mivo::bench {

/// Runs `task` to its end in the event loop and returns its value.
template <typename T> T runToEnd(QCoro::Task<T> task) {
    std::optional<T> value;
    auto wrapper = [](QCoro::Task<T> t, std::optional<T>& out) -> QCoro::Task<void> {
        out.emplace(co_await t);
    };
    QCoro::Task<void> running = wrapper(std::move(task), value);
    while (!value) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return std::move(*value);
}

} // namespace mivo::bench
