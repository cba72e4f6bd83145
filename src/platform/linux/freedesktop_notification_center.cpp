#include "platform/linux/freedesktop_notification_center.h"

#include "platform/bounded_wait.h"
#include "platform/linux/bus_activation.h"
#include "platform/rule_coded_error.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QJsonObject>
#include <qcoro/qcorodbus.h>

namespace mivo {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

RuleCodedError deliveryFailed(const QString& name, const QString& message) {
    return RuleCodedError(
        QStringLiteral("notification_delivery_failed"),
        QStringLiteral("The notification could not be delivered."),
        QJsonObject{{QStringLiteral("errorName"), name}, {QStringLiteral("errorMessage"), message}});
}

/// The reply of `message`, awaited for at most the call time-out and until `token` fires.
QCoro::Task<QDBusMessage> call(QDBusConnection bus, QDBusMessage message, Clock& clock,
                               CancellationToken token) {
    const auto timeout =
        std::chrono::duration_cast<std::chrono::milliseconds>(FreedesktopNotificationCenter::kCallTimeout);
    const QDBusPendingCall pending = bus.asyncCall(message, int(timeout.count()));
    auto waiting = [](QDBusPendingCall pending) -> QCoro::Task<QDBusMessage> {
        co_return co_await qCoro(pending).waitForFinished();
    };
    try {
        auto bounded = awaitWithin(waiting(pending), clock, FreedesktopNotificationCenter::kCallTimeout,
                                   std::move(token));
        co_return co_await std::move(bounded);
    } catch (const TimeoutError&) {
        throw deliveryFailed(QStringLiteral("org.freedesktop.DBus.Error.NoReply"),
                             QStringLiteral("The notification service did not answer in time."));
    }
}

QString escapedMarkup(QString text) {
    return text.replace(QLatin1Char('&'), QStringLiteral("&amp;"))
        .replace(QLatin1Char('<'), QStringLiteral("&lt;"))
        .replace(QLatin1Char('>'), QStringLiteral("&gt;"));
}

} // namespace

FreedesktopNotificationCenter::FreedesktopNotificationCenter(Clock& clock, QObject* parent)
    : QObject(parent)
    , m_clock(clock) {}

void FreedesktopNotificationCenter::attachSessionBus(QDBusConnection bus) { m_bus = std::move(bus); }

QCoro::Task<bool> FreedesktopNotificationCenter::isAvailable() {
    if (!m_bus || !m_bus->isConnected()) {
        co_return false;
    }
    auto message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    message << kService;
    auto asking = call(*m_bus, message, m_clock, {});
    const QDBusMessage reply = co_await std::move(asking);
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
        reply.arguments().constFirst().toBool()) {
        emit availabilityFound(true);
        co_return true;
    }
    // A daemon the bus starts on demand: the post's first call starts it.
    auto listing =
        busCanStart(*m_bus, kService, std::chrono::duration_cast<std::chrono::milliseconds>(kCallTimeout));
    const std::optional<bool> startable = co_await std::move(listing);
    // No answer tells nothing either way.
    if (startable) {
        emit availabilityFound(*startable);
    }
    co_return startable.value_or(false);
}

QCoro::Task<void> FreedesktopNotificationCenter::post(NotificationRequest request, CancellationToken token) {
    token.throwIfCancelled();
    if (!m_bus || !m_bus->isConnected()) {
        throw deliveryFailed(QStringLiteral("org.freedesktop.DBus.Error.Disconnected"),
                             QStringLiteral("The session bus is not connected."));
    }
    // A server that reads markup in bodies would take "<b>" as bold: escape what it reads.
    auto reading = call(
        *m_bus, QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("GetCapabilities")),
        m_clock, token);
    const QDBusMessage capabilities = co_await std::move(reading);
    if (capabilities.type() == QDBusMessage::ErrorMessage) {
        throw deliveryFailed(capabilities.errorName(), capabilities.errorMessage());
    }
    const QStringList listed = capabilities.arguments().isEmpty()
                                   ? QStringList()
                                   : capabilities.arguments().constFirst().toStringList();
    const QString body =
        listed.contains(QStringLiteral("body-markup")) ? escapedMarkup(request.body) : request.body;

    QVariantMap hints;
    if (request.playsSound) {
        hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
    } else {
        hints.insert(QStringLiteral("suppress-sound"), true);
    }
    auto notify = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    notify << QStringLiteral("Mivo") << uint(0) << QString() << request.title << body << QStringList()
           << hints << int(-1);
    auto notifying = call(*m_bus, notify, m_clock, std::move(token));
    const QDBusMessage reply = co_await std::move(notifying);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        throw deliveryFailed(reply.errorName(), reply.errorMessage());
    }
}

} // namespace mivo
