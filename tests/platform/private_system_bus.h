#pragma once

// A private bus that stands in for the system bus, and python3-dbusmock templates on it.

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryFile>
#include <QThread>
#include <QVariantList>
#include <list>
#include <memory>

namespace mivo::test {

class PrivateSystemBus {
public:
    /// A bus of its own that starts nothing on demand: it offers only the services the test
    /// starts on it, whatever the machine has installed (a notification daemon, a portal).
    PrivateSystemBus() {
        m_daemon.setProgram(QStringLiteral("dbus-daemon"));
        if (!m_configuration.open()) {
            return;
        }
        m_configuration.write(
            R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)");
        m_configuration.close();
        m_daemon.setArguments({QStringLiteral("--config-file=") + m_configuration.fileName(),
                               QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        m_daemon.start();
        if (!m_daemon.waitForStarted(5000) || !m_daemon.waitForReadyRead(5000)) {
            return;
        }
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        static int connections = 0;
        m_connectionName = QStringLiteral("mivo-test-system-bus-%1").arg(++connections);
        m_bus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(m_address, m_connectionName));
    }
    ~PrivateSystemBus() {
        stopMocks();
        m_bus.reset();
        QDBusConnection::disconnectFromBus(m_connectionName);
        m_daemon.kill();
        m_daemon.waitForFinished(3000);
    }
    PrivateSystemBus(const PrivateSystemBus&) = delete;
    PrivateSystemBus& operator=(const PrivateSystemBus&) = delete;

    bool isConnected() const { return m_bus && m_bus->isConnected(); }
    QDBusConnection bus() const { return *m_bus; }

    /// Starts dbusmock's `name` template on the bus with `parameters` (a JSON object text) and
    /// waits until it owns `service`. Test code only: the wait blocks.
    bool startTemplate(const QString& name, const QString& service, const QString& parameters = {}) {
        QStringList arguments{QStringLiteral("--template"), name};
        if (!parameters.isEmpty()) {
            arguments << QStringLiteral("--parameters") << parameters;
        }
        return startMock(arguments, service);
    }

    /// Starts dbusmock with `arguments` (after "--system") and waits until it owns `service`.
    bool startMock(const QStringList& arguments, const QString& service) {
        auto& mock = m_mocks.emplace_back();
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_address);
        mock.setProcessEnvironment(environment);
        mock.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The distribution's interpreter holds python3-dbusmock, whatever else is on the path.
        mock.start(QStringLiteral("/usr/bin/python3"),
                   QStringList{QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--system")} +
                       arguments);
        if (!mock.waitForStarted(5000)) {
            return false;
        }
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 10'000) {
            if (m_bus->interface()->isServiceRegistered(service)) {
                return true;
            }
            QThread::msleep(50);
        }
        return false;
    }

    /// Ends every stand-in started so far; their names leave the bus with them.
    void stopMocks() {
        for (auto& mock : m_mocks) {
            mock.kill();
            mock.waitForFinished(3000);
        }
        m_mocks.clear();
    }

    /// The bus's address, for programs that talk to it.
    const QString& address() const { return m_address; }

private:
    QTemporaryFile m_configuration;
    QProcess m_daemon;
    QString m_address;
    QString m_connectionName;
    std::unique_ptr<QDBusConnection> m_bus;
    std::list<QProcess> m_mocks;
};

/// One call a dbusmock stand-in recorded: the method and its arguments.
struct MockCall {
    QString method;
    QVariantList arguments;
};

/// The calls the dbusmock stand-in at `path` of `service` recorded, read with its GetCalls; the
/// error's message as the only call's method when it did not answer. A blocking call: test code only.
inline QList<MockCall> mockCalls(const QDBusConnection& bus, const QString& service, const QString& path,
                                 QString* error = nullptr) {
    const QDBusMessage reply = bus.call(QDBusMessage::createMethodCall(
        service, path, QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("GetCalls")));
    QList<MockCall> calls;
    if (reply.type() != QDBusMessage::ReplyMessage) {
        if (error) {
            *error = reply.errorMessage();
        }
        return calls;
    }
    const QDBusArgument list = reply.arguments().constFirst().value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        quint64 time = 0;
        MockCall call;
        list.beginStructure();
        list >> time >> call.method;
        list.beginArray();
        while (!list.atEnd()) {
            QDBusVariant value;
            list >> value;
            call.arguments.append(value.variant());
        }
        list.endArray();
        list.endStructure();
        calls.append(call);
    }
    list.endArray();
    return calls;
}

} // namespace mivo::test
