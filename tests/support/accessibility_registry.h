#pragma once

#include "support/task_helpers.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QString>
#include <chrono>
#include <optional>

namespace mivo::test {

/// The applications the accessibility bus's registry lists, asked on a connection of the test's
/// own, opened at the first question and kept while this lives. An application joins the bus
/// some time after its window shows (later still on a busy machine): a test that reads one
/// through the bus waits until the registry lists it.
class AccessibilityRegistry {
public:
    AccessibilityRegistry() = default;
    ~AccessibilityRegistry() {
        if (m_bus) {
            QDBusConnection::disconnectFromBus(m_bus->name());
        }
    }
    AccessibilityRegistry(const AccessibilityRegistry&) = delete;
    AccessibilityRegistry& operator=(const AccessibilityRegistry&) = delete;

    /// The unique name of the connection it asks on; empty before the first question.
    QString baseService() const { return m_bus ? m_bus->baseService() : QString(); }

    /// Whether the registry lists an application that `processIdentifier` runs.
    bool lists(qint64 processIdentifier) {
        if (!connect()) {
            return false;
        }
        QDBusMessage question = QDBusMessage::createMethodCall(
            QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/accessible/root"),
            QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetChildren"));
        const QDBusMessage reply = m_bus->call(question, QDBus::Block, kCallTimeoutMs);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty() ||
            !reply.arguments().first().canConvert<QDBusArgument>()) {
            return false;
        }
        const QDBusArgument applications = reply.arguments().first().value<QDBusArgument>();
        if (applications.currentSignature() != QLatin1String("a(so)")) {
            return false;
        }
        bool listed = false;
        applications.beginArray();
        while (!applications.atEnd()) {
            QString service;
            QDBusObjectPath path;
            applications.beginStructure();
            applications >> service >> path;
            applications.endStructure();
            listed = listed || (!service.isEmpty() && processOf(service) == processIdentifier);
        }
        applications.endArray();
        return listed;
    }

    /// Waits, at most `limit`, until the registry lists an application that
    /// `processIdentifier` runs.
    bool waitUntilListed(qint64 processIdentifier,
                         std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        return detail::spinUntil([&] { return lists(processIdentifier); }, limit);
    }

private:
    /// A slow answer counts as none, and the wait asks again: the waiting loop never stands
    /// still for long.
    static constexpr int kCallTimeoutMs = 1000;

    bool connect() {
        if (m_bus && m_bus->isConnected()) {
            return true;
        }
        const QDBusMessage address = QDBusConnection::sessionBus().call(
            QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                           QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")),
            QDBus::Block, kCallTimeoutMs);
        if (address.type() != QDBusMessage::ReplyMessage || address.arguments().isEmpty()) {
            return false;
        }
        if (m_bus) {
            QDBusConnection::disconnectFromBus(m_bus->name());
        }
        const QString name = QStringLiteral("test_accessibility_registry_%1").arg(++m_connections);
        m_bus = QDBusConnection::connectToBus(address.arguments().first().toString(), name);
        return m_bus->isConnected();
    }

    std::optional<qint64> processOf(const QString& service) const {
        QDBusMessage question = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"));
        question.setArguments({service});
        const QDBusMessage reply = m_bus->call(question, QDBus::Block, kCallTimeoutMs);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            return std::nullopt;
        }
        return reply.arguments().first().toLongLong();
    }

    std::optional<QDBusConnection> m_bus;
    int m_connections = 0;
};

} // namespace mivo::test
