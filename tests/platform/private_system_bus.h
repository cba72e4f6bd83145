#pragma once

// A private bus that stands in for the system bus (or a session bus), and python3-dbusmock
// templates on it.

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>
#include <QVariantList>
#include <csignal>
#include <list>
#include <memory>

namespace mivo::test {

class PrivateSystemBus {
public:
    /// What the bus starts on demand: nothing, or the services of its own folder
    /// (`addStartableService`), empty at first.
    enum class Starts { nothing, itsServices };

    /// A bus of its own that starts nothing the machine has installed (a notification daemon, a
    /// portal): it offers only the services the test starts on it or gives it to start.
    explicit PrivateSystemBus(Starts starts = Starts::nothing) {
        m_daemon.setProgram(QStringLiteral("dbus-daemon"));
        if (!m_configuration.open()) {
            return;
        }
        const QByteArray serviceFolder =
            starts == Starts::itsServices
                ? "  <servicedir>" + m_services.path().toHtmlEscaped().toUtf8() + "</servicedir>\n"
                : QByteArray();
        m_configuration.write(
            R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
)" + serviceFolder +
            R"(  <policy context="default">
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
        stopStartedServices();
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

    /// Gives the bus (made with `Starts::itsServices`) a service file: a call to `service` starts
    /// `exec` (a service file's command line), with this bus as its session bus. The bus has
    /// read it when this returns. Test code only: blocking.
    bool addStartableService(const QString& service, const QString& exec) {
        return placeServiceFile(service, exec) && reloadConfiguration();
    }
    /// Writes the service file only, as a package does: the bus reads it when it notices.
    bool placeServiceFile(const QString& service, const QString& exec) {
        QDir().mkpath(m_services.path());
        QFile file(m_services.filePath(service + QStringLiteral(".service")));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            return false;
        }
        file.write(QStringLiteral("[D-BUS Service]\nName=%1\nExec=%2\n").arg(service, exec).toUtf8());
        file.close();
        if (!m_startable.contains(service)) {
            m_startable.append(service);
        }
        return true;
    }
    /// The folder of the bus's service files (`Starts::itsServices`).
    QString servicesFolder() const { return m_services.path(); }
    /// Takes the service file away again, as an uninstalled package does.
    bool removeStartableService(const QString& service) {
        QFile::remove(m_services.filePath(service + QStringLiteral(".service")));
        return reloadConfiguration();
    }
    /// The process that owns `service` on the bus; 0 when none does.
    uint ownerProcess(const QString& service) const {
        const QDBusReply<uint> pid = m_bus->interface()->servicePid(service);
        return pid.isValid() ? pid.value() : 0;
    }
    /// Ends the processes the bus started for its service files.
    void stopStartedServices() {
        for (const QString& service : std::as_const(m_startable)) {
            if (const uint pid = ownerProcess(service); pid != 0) {
                ::kill(pid_t(pid), SIGTERM);
            }
        }
    }

    /// The bus's address, for programs that talk to it.
    const QString& address() const { return m_address; }

private:
    bool reloadConfiguration() {
        const QDBusMessage reply = m_bus->call(QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ReloadConfig")));
        return reply.type() == QDBusMessage::ReplyMessage;
    }

    QTemporaryDir m_services;
    QStringList m_startable;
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
