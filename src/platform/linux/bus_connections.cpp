#include "platform/linux/bus_connections.h"

#include "platform/bus_start.h"
#include "platform/linux/bus_probe.h"
#include "platform/linux/session_bus_address.h"

#include <QDBusError>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QThread>
#include <mutex>
#include <thread>
#include <utility>

Q_LOGGING_CATEGORY(lcBus, "mivo.platform.dbus")

namespace mivo {

namespace {

QString busName(BusConnections::Bus bus) {
    return bus == BusConnections::Bus::Session ? QStringLiteral("session bus") : QStringLiteral("system bus");
}

QByteArray systemBusAddress() {
    const QByteArray address = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
    return address.isEmpty() ? QByteArray("unix:path=/var/run/dbus/system_bus_socket") : address;
}

} // namespace

// What the check threads found, for the whole process: it outlives every BusConnections, since
// a thread may stay waiting for a silent bus until the process ends.
struct BusChecks {
    struct Check {
        QByteArray address;
        bool answered = false;
        bool done = false;
        std::optional<QDBusConnection> connection;
        std::optional<QString> failure;
    };

    std::mutex mutex;
    bool started = false;
    bool sessionHiddenFromQt = false;
    Check session;
    Check system;
    BusConnections* owner = nullptr;

    static BusChecks& instance() {
        static auto* checks = new BusChecks; // never destroyed: see above
        return *checks;
    }
    Check& check(BusConnections::Bus bus) { return bus == BusConnections::Bus::Session ? session : system; }

    void start() {
        // Qt takes the first thread that asks for its thread data as the main thread; the
        // check threads use QtDBus, so this thread asks first.
        QThread::currentThread();
        std::lock_guard lock(mutex);
        if (started) {
            return;
        }
        started = true;
        // Empty when none is known: left to the bus library (it may start a bus of its own).
        session.address = QByteArray::fromStdString(sessionBusAddress());
        system.address = systemBusAddress();
        for (const auto bus : {BusConnections::Bus::Session, BusConnections::Bus::System}) {
            std::thread([this, bus] { run(bus); }).detach();
        }
    }

    // Blocking; on a thread of its own.
    void run(BusConnections::Bus bus) {
        const QByteArray address = check(bus).address;
        // No limit: a silent bus holds this thread alone, and a late answer still counts.
        const std::optional<bool> answers =
            address.isEmpty() ? std::nullopt : busAnswers(address, std::chrono::milliseconds(-1));
        std::optional<QDBusConnection> connection;
        std::optional<QString> failure;
        if (answers.value_or(true)) {
            bool hidden = false;
            {
                std::lock_guard lock(mutex);
                check(bus).answered = true;
                hidden = bus == BusConnections::Bus::Session && sessionHiddenFromQt;
            }
            const QDBusConnection connected =
                hidden ? QDBusConnection::connectToBus(QString::fromUtf8(address),
                                                       QStringLiteral("mivo_session_bus"))
                : bus == BusConnections::Bus::Session ? QDBusConnection::sessionBus()
                                                      : QDBusConnection::systemBus();
            if (connected.isConnected()) {
                connection = connected;
            } else {
                failure = connected.lastError().message();
            }
        } else {
            failure = QStringLiteral("nothing listens at %1").arg(QString::fromUtf8(address));
        }
        std::lock_guard lock(mutex);
        Check& done = check(bus);
        done.done = true;
        done.connection = connection;
        done.failure = failure;
        if (BusConnections* target = owner) {
            QMetaObject::invokeMethod(
                target, [target, bus, connection, failure] { target->finish(bus, connection, failure); },
                Qt::QueuedConnection);
        }
    }
};

void startBusChecks() { BusChecks::instance().start(); }

void keepQtFromUnansweredSessionBus() { BusConnections::keepQtFromUnansweredSessionBus(); }

BusConnections::BusConnections(Clock& clock, std::chrono::milliseconds bound, QObject* parent)
    : QObject(parent)
    , m_clock(clock) {
    BusChecks& checks = BusChecks::instance();
    checks.start();
    std::lock_guard lock(checks.mutex);
    checks.owner = this;
    for (const auto bus : {Bus::Session, Bus::System}) {
        const BusChecks::Check& check = checks.check(bus);
        if (check.done) {
            QMetaObject::invokeMethod(
                this,
                [this, bus, connection = check.connection, failure = check.failure] {
                    finish(bus, connection, failure);
                },
                Qt::QueuedConnection);
            continue;
        }
        slot(bus).bound = m_clock.startTimer(bound, [this, bus, bound] {
            Slot& s = slot(bus);
            if (s.state == State::Connecting) {
                s.state = State::Unavailable;
                qCWarning(lcBus).noquote()
                    << QStringLiteral(
                           "The %1 did not answer within %2 ms; what needs it stays off until it answers.")
                           .arg(busName(bus))
                           .arg(bound.count());
            }
        });
    }
}

BusConnections::~BusConnections() {
    BusChecks& checks = BusChecks::instance();
    std::lock_guard lock(checks.mutex);
    if (checks.owner == this) {
        checks.owner = nullptr;
    }
}

void BusConnections::keepQtFromUnansweredSessionBus() {
    BusChecks& checks = BusChecks::instance();
    std::lock_guard lock(checks.mutex);
    if (!checks.started || checks.session.answered || checks.session.address.isEmpty() ||
        checks.sessionHiddenFromQt) {
        return;
    }
    checks.sessionHiddenFromQt = true;
    // Qt's default session bus is connected on first use from this address; nothing listens at
    // /dev/null, so that use fails at once instead of waiting.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/dev/null");
    qCInfo(lcBus)
        << "The session bus has not answered yet; Qt's own use of it (accessibility, the tray's bus "
           "interface) stays off for this run.";
}

BusConnections::Slot& BusConnections::slot(Bus bus) { return bus == Bus::Session ? m_session : m_system; }

const BusConnections::Slot& BusConnections::slot(Bus bus) const {
    return bus == Bus::Session ? m_session : m_system;
}

BusConnections::State BusConnections::state(Bus bus) const { return slot(bus).state; }

std::optional<QDBusConnection> BusConnections::connection(Bus bus) const { return slot(bus).connection; }

void BusConnections::whenConnected(Bus bus, QObject* context, std::function<void(QDBusConnection)> ready,
                                   HandOver handOver) {
    if (handOver == HandOver::deferrable && (m_holdingDeferrable || !m_deferred.isEmpty())) {
        m_deferred.append({bus, QPointer<QObject>(context), std::move(ready)});
        return;
    }
    Slot& s = slot(bus);
    if (s.connection) {
        ready(*s.connection);
        return;
    }
    (handOver == HandOver::deferrable ? s.waitingDeferrable : s.waiting)
        .append({QPointer<QObject>(context), std::move(ready)});
}

void BusConnections::holdDeferrable() { m_holdingDeferrable = true; }

void BusConnections::releaseDeferrable() {
    if (!std::exchange(m_holdingDeferrable, false) || m_deferred.isEmpty()) {
        return;
    }
    QMetaObject::invokeMethod(
        this, [this] { handOverNextDeferred(); }, Qt::QueuedConnection);
}

void BusConnections::handOverNextDeferred() {
    if (m_holdingDeferrable || m_deferred.isEmpty()) {
        return;
    }
    Deferred next = m_deferred.takeFirst();
    if (next.context) {
        whenConnected(next.bus, next.context, std::move(next.ready));
    }
    if (!m_deferred.isEmpty()) {
        QMetaObject::invokeMethod(
            this, [this] { handOverNextDeferred(); }, Qt::QueuedConnection);
    }
}

void BusConnections::finish(Bus bus, std::optional<QDBusConnection> connection,
                            const std::optional<QString>& failure) {
    Slot& s = slot(bus);
    s.bound.stop();
    if (!connection) {
        if (s.state == State::Connecting) {
            qCInfo(lcBus).noquote() << QStringLiteral("No %1 (%2); what needs it stays off.")
                                           .arg(busName(bus), failure.value_or(QString()));
        }
        s.state = State::Unavailable;
        s.waiting.clear();
        s.waitingDeferrable.clear();
        return;
    }
    if (s.state == State::Unavailable) {
        qCInfo(lcBus).noquote() << QStringLiteral("The %1 answered after all.").arg(busName(bus));
    }
    s.state = State::Connected;
    s.connection = std::move(connection);
    const auto waiting = std::exchange(s.waiting, {});
    for (const auto& [context, ready] : waiting) {
        if (context) {
            ready(*s.connection);
        }
    }
    // Registered before the hold: they wait for its end all the same.
    const auto waitingDeferrable = std::exchange(s.waitingDeferrable, {});
    for (const auto& [context, ready] : waitingDeferrable) {
        if (context) {
            whenConnected(bus, context, ready, HandOver::deferrable);
        }
    }
}

} // namespace mivo
