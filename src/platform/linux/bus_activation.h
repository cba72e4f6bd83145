#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mivo {

// A service the bus starts on the first call to it (a service file names it, so the bus lists
// it among its activatable names) counts as present while it does not run yet: the
// notification daemon of a plain window manager's desktop starts this way.

/// The question to the bus for the names it can start.
QDBusMessage activatableNamesQuestion();
/// Whether the answer to `activatableNamesQuestion` lists `service`; nothing when it is no
/// such answer.
std::optional<bool> listsActivatable(const QDBusMessage& reply, const QString& service);

/// Whether `bus` starts `service` on a call; nothing when the bus did not answer within
/// `timeout`. Asynchronous.
QCoro::Task<std::optional<bool>> busCanStart(QDBusConnection bus, QString service,
                                             std::chrono::milliseconds timeout);

} // namespace mivo
