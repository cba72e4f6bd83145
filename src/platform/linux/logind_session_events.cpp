#include "platform/linux/logind_session_events.h"

#include "platform/linux/bus_property_mirror.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QLoggingCategory>
#include <qcoro/qcorodbuspendingcall.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcSessionEvents, "mivo.platform.session")

namespace mivo {

namespace {

const QString kLogindService = QStringLiteral("org.freedesktop.login1");
const QString kLogindPath = QStringLiteral("/org/freedesktop/login1");
const QString kManagerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString kSessionInterface = QStringLiteral("org.freedesktop.login1.Session");
const QString kScreenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
constexpr int kCallTimeoutMs = 5000;

} // namespace

LogindSessionEvents::LogindSessionEvents(Clock& clock, QObject* parent)
    : SessionEvents(parent)
    , m_clock(clock) {}

LogindSessionEvents::~LogindSessionEvents() { *m_alive = false; }

void LogindSessionEvents::attachSystemBus(QDBusConnection bus) {
    if (m_system || !bus.isConnected()) {
        return;
    }
    m_system = std::move(bus);
    // No service in the match: naming one makes QtDBus look its owner up with a blocking call.
    // The sender is checked against logind's owner instead.
    if (!m_system->connect(QString(), kLogindPath, kManagerInterface, QStringLiteral("PrepareForSleep"), this,
                           SLOT(onPrepareForSleep(bool)))) {
        qCWarning(lcSessionEvents) << "Cannot follow logind's sleep:" << m_system->lastError().message();
    }
    if (!m_system->connect(QString(), kLogindPath, kManagerInterface, QStringLiteral("PrepareForShutdown"),
                           this, SLOT(onPrepareForShutdown(bool)))) {
        qCWarning(lcSessionEvents) << "Cannot follow logind's shutdown:" << m_system->lastError().message();
    }
    m_logind = new BusNameOwner(*m_system, kLogindService, this);
    connect(m_logind, &BusNameOwner::ownerChanged, this, [this](const QString& owner) {
        // A new logind knows nothing of the old one's inhibitor or of our session lookup.
        releaseInhibitor();
        if (!owner.isEmpty()) {
            takeInhibitor();
            if (!m_sessionProperties) {
                findSession();
            }
        }
    });
}

void LogindSessionEvents::attachSessionBus(QDBusConnection bus) {
    if (m_session || !bus.isConnected()) {
        return;
    }
    m_session = std::move(bus);
    m_screenSaver = new BusNameOwner(*m_session, kScreenSaverService, this);
    // Lockers publish the interface at either path.
    for (const QString& path :
         {QStringLiteral("/org/freedesktop/ScreenSaver"), QStringLiteral("/ScreenSaver")}) {
        m_session->connect(QString(), path, kScreenSaverService, QStringLiteral("ActiveChanged"), this,
                           SLOT(onScreenSaverActiveChanged(bool)));
    }
    connect(m_screenSaver, &BusNameOwner::ownerChanged, this, [this](const QString& owner) {
        if (owner.isEmpty() && m_screenSaverActive) {
            m_screenSaverActive = false;
            updateLocked(true);
        }
    });
}

QCoro::Task<void> LogindSessionEvents::findSession() {
    if (!m_system) {
        co_return;
    }
    const auto alive = m_alive;
    const QString sessionID = qEnvironmentVariable("XDG_SESSION_ID");
    QDBusMessage question =
        sessionID.isEmpty() ? QDBusMessage::createMethodCall(kLogindService, kLogindPath, kManagerInterface,
                                                             QStringLiteral("GetSessionByPID"))
                            : QDBusMessage::createMethodCall(kLogindService, kLogindPath, kManagerInterface,
                                                             QStringLiteral("GetSession"));
    if (sessionID.isEmpty()) {
        question << quint32(::getpid());
    } else {
        question << sessionID;
    }
    const QDBusPendingCall pending = m_system->asyncCall(question, kCallTimeoutMs);
    auto finished = qCoro(pending).waitForFinished();
    const QDBusMessage reply = co_await finished;
    if (!*alive || m_sessionProperties) {
        co_return;
    }
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        qCInfo(lcSessionEvents)
            << "No logind session for this process; lock and unlock come from a screen locker"
            << "only:" << reply.errorMessage();
        co_return;
    }
    m_sessionPath = reply.arguments().constFirst().value<QDBusObjectPath>().path();
    if (m_sessionPath.isEmpty()) {
        co_return;
    }
    m_sessionProperties = new BusPropertyMirror(*m_system, *m_logind, m_sessionPath, kSessionInterface, this);
    connect(m_sessionProperties, &BusPropertyMirror::changed, this,
            &LogindSessionEvents::onSessionPropertiesChanged);
}

void LogindSessionEvents::onSessionPropertiesChanged() {
    const QVariant hint = m_sessionProperties->value(QStringLiteral("LockedHint"));
    if (!m_sessionProperties->isReady() || !hint.isValid()) {
        return;
    }
    // The first reading is where the session stands, not a change.
    const bool announce = m_lockedHint.has_value();
    m_lockedHint = hint.toBool();
    updateLocked(announce);
}

void LogindSessionEvents::onScreenSaverActiveChanged(bool active) {
    if (!calledFromDBus() || !m_screenSaver || !m_screenSaver->sent(message())) {
        return;
    }
    m_screenSaverActive = active;
    updateLocked(true);
}

void LogindSessionEvents::updateLocked(bool announce) {
    const bool locked = m_lockedHint.value_or(false) || m_screenSaverActive;
    if (locked == m_locked) {
        return;
    }
    m_locked = locked;
    qCInfo(lcSessionEvents) << "The session is" << (locked ? "locked" : "unlocked");
    if (!announce) {
        return;
    }
    if (locked) {
        emit this->locked();
    } else {
        emit unlocked();
    }
}

void LogindSessionEvents::onPrepareForShutdown(bool start) {
    if (!start || !calledFromDBus() || !m_logind || !m_logind->sent(message())) {
        return;
    }
    qCInfo(lcSessionEvents) << "The system is about to restart or shut down";
    emit willPowerOff();
}

void LogindSessionEvents::onPrepareForSleep(bool start) {
    if (!calledFromDBus() || !m_logind || !m_logind->sent(message())) {
        return;
    }
    if (start) {
        qCInfo(lcSessionEvents) << "The system is about to sleep";
        m_asleep = true;
        emit willSleep();
        // One more turn of the event loop lets the runs the handlers started get going.
        m_release = m_clock.startTimer(Clock::Duration::zero(), [this] { releaseInhibitor(); });
        return;
    }
    qCInfo(lcSessionEvents) << "The system woke";
    m_asleep = false;
    m_release.stop();
    releaseInhibitor();
    emit didWake();
    takeInhibitor();
}

void LogindSessionEvents::sleepDelayWantedChanged(bool wanted) {
    if (wanted) {
        takeInhibitor();
    } else {
        releaseInhibitor();
    }
}

void LogindSessionEvents::releaseInhibitor() {
    if (m_inhibitor.isValid()) {
        qCDebug(lcSessionEvents) << "Sleep inhibitor released";
    }
    // Closing our end of the descriptor is what releases it.
    m_inhibitor = QDBusUnixFileDescriptor();
}

QCoro::Task<void> LogindSessionEvents::takeInhibitor() {
    if (!m_system || m_takingInhibitor || m_inhibitor.isValid() || m_asleep || sleepDelayHoldCount() == 0 ||
        !m_logind || m_logind->owner().isEmpty()) {
        co_return;
    }
    m_takingInhibitor = true;
    const auto alive = m_alive;
    QDBusMessage call = QDBusMessage::createMethodCall(kLogindService, kLogindPath, kManagerInterface,
                                                       QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep") << QStringLiteral("Mivo")
         << QStringLiteral("Rules run before the computer sleeps") << QStringLiteral("delay");
    const QDBusPendingCall pending = m_system->asyncCall(call, kCallTimeoutMs);
    auto finished = qCoro(pending).waitForFinished();
    const QDBusMessage reply = co_await finished;
    if (!*alive) {
        co_return;
    }
    m_takingInhibitor = false;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        qCWarning(lcSessionEvents) << "logind refused a sleep inhibitor; sleep rules may run after waking:"
                                   << reply.errorMessage();
        co_return;
    }
    const auto descriptor = reply.arguments().constFirst().value<QDBusUnixFileDescriptor>();
    // Dropped (its descriptor closes here) when it is no longer wanted or the system went to
    // sleep meanwhile; taken again when still wanted after a release during the call.
    if (m_asleep || sleepDelayHoldCount() == 0 || m_inhibitor.isValid()) {
        co_return;
    }
    m_inhibitor = descriptor;
    qCDebug(lcSessionEvents) << "Sleep inhibitor held";
}

} // namespace mivo
