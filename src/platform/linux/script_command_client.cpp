#include "platform/linux/bus_probe.h"
#include "platform/linux/script_command_bus.h"
#include "platform/linux/session_bus_address.h"
#include "platform/script_command_listener.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QtGlobal>

namespace mivo {

namespace {

const QString kClientConnection = QStringLiteral("mivo-script-command-client");

bool isNoAnswer(const QDBusMessage& reply);

/// A connection of its own to the session bus, when one answers within `timeout`. QtDBus's own
/// handshake has no limit, so the bus is checked first where its address can be. Closed by
/// the caller before the process ends: QtDBus's thread must not handle messages while the
/// application object goes away.
std::optional<QDBusConnection> answeringSessionBus(std::chrono::milliseconds timeout) {
    // Where the running Mivo and the `mivo` command find the bus.
    const QByteArray address = QByteArray::fromStdString(sessionBusAddress());
    if (address.isEmpty()) {
        return std::nullopt;
    }
    if (const auto answers = busAnswers(address, timeout); answers && !*answers) {
        return std::nullopt;
    }
    QDBusConnection bus = QDBusConnection::connectToBus(QString::fromUtf8(address), kClientConnection);
    if (!bus.isConnected()) {
        QDBusConnection::disconnectFromBus(kClientConnection);
        return std::nullopt;
    }
    return bus;
}

/// Calls `method` on the running Mivo; its answer, an error reply when Mivo took the call and
/// gave no answer in time (`isNoAnswer`), or nothing when no Mivo takes calls.
std::optional<QDBusMessage> callRunningMivo(const QString& method, const QVariantList& arguments,
                                            std::chrono::milliseconds timeout) {
    auto bus = answeringSessionBus(timeout);
    if (!bus) {
        return std::nullopt;
    }
    auto call = QDBusMessage::createMethodCall(script_command_bus::kService, script_command_bus::kPath,
                                               script_command_bus::kInterface, method);
    call.setArguments(arguments);
    call.setAutoStartService(false);
    QDBusMessage reply = bus->call(call, QDBus::Block, int(timeout.count()));
    bus.reset();
    QDBusConnection::disconnectFromBus(kClientConnection);
    if (reply.type() == QDBusMessage::ErrorMessage &&
        reply.errorName() != script_command_bus::kRefusedError &&
        reply.errorName() != script_command_bus::kAccessDeniedError && !isNoAnswer(reply)) {
        // No owner or no object: no Mivo that takes calls.
        return std::nullopt;
    }
    return reply;
}

/// The call reached its receiver, which did not answer within the time-out (or went away
/// before it answered).
bool isNoAnswer(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ErrorMessage) {
        return false;
    }
    const QDBusError::ErrorType type = QDBusError(reply).type();
    return type == QDBusError::NoReply || type == QDBusError::Timeout || type == QDBusError::TimedOut;
}

} // namespace

bool sendOpenUrls(const QStringList& urls, std::chrono::milliseconds timeout) {
    const auto reply = callRunningMivo(script_command_bus::kOpenUrlsMethod, {urls}, timeout);
    return reply.has_value() && !isNoAnswer(*reply);
}

} // namespace mivo
