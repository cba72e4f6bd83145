#include "platform/linux/bus_probe.h"
#include "platform/linux/script_command_bus.h"
#include "platform/linux/session_bus_address.h"
#include "platform/script_command_listener.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QtGlobal>
#include <algorithm>
#include <thread>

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

namespace {

/// The time left until `deadline`, at least 1 ms.
int remainingMs(std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return std::max(1, int(left.count()));
}

/// How long a second start waits before it asks a starting Mivo again.
constexpr std::chrono::milliseconds kRetryPause{100};

/// Nobody holds Mivo's name on the bus.
bool hasNoOwner(const QDBusMessage& reply) {
    return reply.type() == QDBusMessage::ErrorMessage &&
           (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
            reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown"));
}

/// The bus at `address` as a sentence names it.
QString busName(const QByteArray& address) {
    if (address == kAutolaunchAddress) {
        return QStringLiteral("the session bus of display %1").arg(qEnvironmentVariable("DISPLAY"));
    }
    return QStringLiteral("the session bus at %1").arg(QString::fromUtf8(address));
}

} // namespace

LinkHandOver handOverLinks(const QStringList& urls, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    LinkHandOver handOver;
    const QByteArray address = QByteArray::fromStdString(sessionBusAddress());
    if (address.isEmpty()) {
        handOver.problem = QString::fromLatin1(kNoSessionBus);
        return handOver;
    }
    if (const auto answers = busAnswers(address, bound); answers && !*answers) {
        handOver.problem = QStringLiteral("nothing answers at %1").arg(QString::fromUtf8(address));
        return handOver;
    }
    // One call takes at most 16 links of 8 KiB each (the running Mivo refuses more as the call
    // arrives, before it holds it); at most 64 may wait, so no more are sent.
    QStringList sendable;
    qsizetype tooLong = 0;
    for (const QString& url : urls) {
        if (openUrlsRefusal({url})) {
            ++tooLong;
        } else if (sendable.size() < ScriptCommandLimits::maxWaitingOpenUrls) {
            sendable.append(url);
        }
    }
    QDBusConnection bus = QDBusConnection::connectToBus(QString::fromUtf8(address), kClientConnection);
    const auto call = [&bus, deadline](const QString& method, const QVariantList& arguments) {
        auto message = QDBusMessage::createMethodCall(script_command_bus::kService, script_command_bus::kPath,
                                                      script_command_bus::kInterface, method);
        message.setArguments(arguments);
        message.setAutoStartService(false);
        return bus.call(message, QDBus::Block, remainingMs(deadline));
    };
    const auto finish = [&bus](LinkHandOver result) {
        bus = QDBusConnection(QString());
        QDBusConnection::disconnectFromBus(kClientConnection);
        return result;
    };
    if (!bus.isConnected()) {
        handOver.problem = QStringLiteral("%1 did not take the connection: %2")
                               .arg(busName(address), bus.lastError().message());
        return finish(handOver);
    }
    // No links: one empty call, which opens the window.
    QString refusal;
    for (qsizetype start = 0; start < std::max<qsizetype>(1, sendable.size());
         start += ScriptCommandLimits::maxOpenUrls) {
        const QStringList part = sendable.mid(start, ScriptCommandLimits::maxOpenUrls);
        QDBusMessage reply = call(script_command_bus::kOpenUrlsMethod, {part});
        // The caller holds the instance lock's answer that Mivo runs: one that is starting has
        // not claimed its name yet, and is waited for within the bound.
        while (start == 0 && hasNoOwner(reply) && std::chrono::steady_clock::now() + kRetryPause < deadline) {
            std::this_thread::sleep_for(kRetryPause);
            reply = call(script_command_bus::kOpenUrlsMethod, {part});
        }
        if (reply.type() != QDBusMessage::ErrorMessage) {
            handOver.taken += part.size();
            continue;
        }
        if (isNoAnswer(reply)) {
            handOver.end = LinkHandOver::End::noAnswer;
            return finish(handOver);
        }
        if (reply.errorName() != script_command_bus::kRefusedError) {
            // No owner of the name or no object (Mivo is on another bus), or any other error.
            QString message = reply.errorMessage();
            if (message.endsWith(u'.')) {
                message.chop(1);
            }
            handOver.problem =
                QStringLiteral("Mivo does not take calls on %1 (%2)").arg(busName(address), message);
            return finish(handOver);
        }
        // Too many links wait already: the rest are not sent.
        refusal = reply.errorMessage();
        if (refusal.endsWith(u'.')) {
            refusal.chop(1);
        }
        break;
    }
    const qsizetype pastWaiting = urls.size() - tooLong - handOver.taken;
    if (pastWaiting == 0 && tooLong == 0) {
        handOver.end = LinkHandOver::End::delivered;
        return finish(handOver);
    }
    handOver.end = LinkHandOver::End::partlyRefused;
    const QString took =
        handOver.taken == 0
            ? QStringLiteral("Mivo took none of the %1 links").arg(urls.size())
            : QStringLiteral("Mivo took %1 of the %2 links").arg(handOver.taken).arg(urls.size());
    QStringList reasons;
    if (pastWaiting > 0) {
        reasons.append(refusal.isEmpty()
                           ? QStringLiteral("%1 are past the %2 that may wait to be imported")
                                 .arg(pastWaiting)
                                 .arg(ScriptCommandLimits::maxWaitingOpenUrls)
                           : QStringLiteral("%1 were refused: %2").arg(pastWaiting).arg(refusal));
    }
    if (tooLong > 0) {
        reasons.append(QStringLiteral("%1 %2 longer than 8 KiB")
                           .arg(tooLong)
                           .arg(QLatin1String(tooLong == 1 ? "is" : "are")));
    }
    handOver.problem = took + QStringLiteral("; ") + reasons.join(QStringLiteral("; ")) + u'.';
    // Told once, so that the running Mivo shows one message for all of them.
    const QDBusMessage told =
        call(script_command_bus::kReportUnopenedUrlsMethod, {uint(pastWaiting), uint(tooLong)});
    if (isNoAnswer(told)) {
        handOver.end = LinkHandOver::End::noAnswer;
    }
    return finish(handOver);
}

bool sendOpenUrls(const QStringList& urls, std::chrono::milliseconds timeout) {
    const auto reply = callRunningMivo(script_command_bus::kOpenUrlsMethod, {urls}, timeout);
    return reply.has_value() && !isNoAnswer(*reply);
}

} // namespace mivo
