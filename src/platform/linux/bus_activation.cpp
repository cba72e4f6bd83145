#include "platform/linux/bus_activation.h"

#include <QDBusPendingCall>
#include <qcoro/qcorodbuspendingcall.h>

namespace mivo {

QDBusMessage activatableNamesQuestion() {
    return QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListActivatableNames"));
}

std::optional<bool> listsActivatable(const QDBusMessage& reply, const QString& service) {
    if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != u"as") {
        return std::nullopt;
    }
    return reply.arguments().constFirst().toStringList().contains(service);
}

QCoro::Task<std::optional<bool>> busCanStart(QDBusConnection bus, QString service,
                                             std::chrono::milliseconds timeout) {
    if (!bus.isConnected()) {
        co_return std::nullopt;
    }
    const QDBusPendingCall pending = bus.asyncCall(activatableNamesQuestion(), int(timeout.count()));
    const QDBusMessage reply = co_await qCoro(pending).waitForFinished();
    co_return listsActivatable(reply, service);
}

} // namespace mivo
