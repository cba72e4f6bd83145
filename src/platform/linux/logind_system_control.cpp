#include "platform/linux/logind_system_control.h"

#include "platform/linux/bus_property_mirror.h"
#include "platform/linux/bus_service_folders.h"

#include <QDBusObjectPath>
#include <QFuture>
#include <QLoggingCategory>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorodbuspendingcall.h>
#include <qcoro/qcorofuture.h>
#include <xcb/screensaver.h>
#include <xcb/xcb.h>

Q_LOGGING_CATEGORY(lcSystemControl, "mivo.platform.system")

namespace mivo {

namespace {

const QString kLogindService = QStringLiteral("org.freedesktop.login1");
const QString kLogindPath = QStringLiteral("/org/freedesktop/login1");
const QString kManagerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString kSessionInterface = QStringLiteral("org.freedesktop.login1.Session");
const QString kScreenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kScreenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");
// Generous: polkit may ask the user before logind answers. Callers bound their own waits.
constexpr int kCallTimeoutMs = 30000;

SystemRequestAnswer refusedBy(const QDBusMessage& reply) {
    return {SystemRequestAnswer::Status::refused, reply.errorName(), reply.errorMessage()};
}

SystemRequestAnswer unavailable(const QString& why) {
    return {SystemRequestAnswer::Status::unavailable,
            QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"), why};
}

/// One short X connection for one screen-saver request; runs on a worker thread.
struct XScreenSaverAnswer {
    bool connected = false;
    std::optional<bool> active;
};

XScreenSaverAnswer askXServer(bool start) {
    XScreenSaverAnswer answer;
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        return answer;
    }
    answer.connected = true;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) {
        xcb_screen_next(&screens);
    }
    if (start) {
        xcb_generic_error_t* error = xcb_request_check(
            connection, xcb_force_screen_saver_checked(connection, XCB_SCREEN_SAVER_ACTIVE));
        answer.active = error == nullptr;
        free(error);
    } else if (screens.rem > 0) {
        xcb_screensaver_query_info_reply_t* info = xcb_screensaver_query_info_reply(
            connection, xcb_screensaver_query_info(connection, screens.data->root), nullptr);
        if (info != nullptr) {
            answer.active = info->state == XCB_SCREENSAVER_STATE_ON;
            free(info);
        }
    }
    xcb_disconnect(connection);
    return answer;
}

} // namespace

LogindSystemControl::LogindSystemControl(std::function<QString()> sessionPath, QObject* parent)
    : SystemControl(parent)
    , m_sessionPath(std::move(sessionPath)) {}

LogindSystemControl::~LogindSystemControl() { *m_alive = false; }

bool LogindSystemControl::powerRequestsAllowed() {
    return qEnvironmentVariableIsEmpty("MIVO_TEST_TIER") ||
           !qEnvironmentVariableIsEmpty("DBUS_SYSTEM_BUS_ADDRESS");
}

void LogindSystemControl::attachSystemBus(QDBusConnection bus) {
    if (!m_system && bus.isConnected()) {
        m_system = std::move(bus);
    }
}

void LogindSystemControl::attachSessionBus(QDBusConnection bus) {
    if (m_session || !bus.isConnected()) {
        return;
    }
    m_session = std::move(bus);
    m_screenSaver =
        new BusNameOwner(*m_session, kScreenSaverService, BusNameOwner::Activation::followed, this);
}

void LogindSystemControl::followBusServices(BusServiceFolders& services) {
    connect(&services, &BusServiceFolders::servicesChanged, this, [this] {
        if (m_screenSaver) {
            m_screenSaver->askWhetherStartable();
        }
    });
}

bool LogindSystemControl::screenSaverServicePresent() const {
    return m_screenSaver != nullptr && m_screenSaver->isPresent();
}

SystemControlCallNames LogindSystemControl::callNames() const {
    const bool service = screenSaverServicePresent();
    return {kSessionInterface + QStringLiteral(".Lock"),
            kManagerInterface + QStringLiteral(".Reboot"),
            kManagerInterface + QStringLiteral(".PowerOff"),
            kManagerInterface + QStringLiteral(".CanSuspend"),
            kManagerInterface + QStringLiteral(".Suspend"),
            service ? kScreenSaverService + QStringLiteral(".SetActive")
                    : QStringLiteral("xcb_force_screen_saver"),
            service ? kScreenSaverService + QStringLiteral(".GetActive")
                    : QStringLiteral("xcb_screensaver_query_info")};
}

QCoro::Task<SystemRequestAnswer> LogindSystemControl::callLogind(QDBusMessage message) {
    if (!powerRequestsAllowed()) {
        qCInfo(lcSystemControl) << "Not sending" << message.member() << "to logind from a test without a bus"
                                << "of its own";
        co_return SystemRequestAnswer{SystemRequestAnswer::Status::unsupported,
                                      QStringLiteral("app.mivo.Error.NotSentInTests"),
                                      QStringLiteral("Power and lock requests are not sent from tests.")};
    }
    if (!m_system) {
        co_return unavailable(QStringLiteral("The system bus is not connected."));
    }
    const QDBusPendingCall pending = m_system->asyncCall(message, kCallTimeoutMs);
    const QDBusMessage reply = co_await qCoro(pending).waitForFinished();
    if (reply.type() != QDBusMessage::ReplyMessage) {
        qCInfo(lcSystemControl) << message.member() << "was refused:" << reply.errorName()
                                << reply.errorMessage();
        co_return refusedBy(reply);
    }
    co_return SystemRequestAnswer{};
}

QCoro::Task<SystemRequestAnswer> LogindSystemControl::lockSession() {
    const QString path = m_sessionPath ? m_sessionPath() : QString();
    if (path.isEmpty() && powerRequestsAllowed()) {
        co_return unavailable(QStringLiteral("logind knows no session of this process."));
    }
    co_return co_await callLogind(QDBusMessage::createMethodCall(
        kLogindService, path.isEmpty() ? kLogindPath : path, kSessionInterface, QStringLiteral("Lock")));
}

QCoro::Task<SystemRequestAnswer> LogindSystemControl::reboot() {
    QDBusMessage message = QDBusMessage::createMethodCall(kLogindService, kLogindPath, kManagerInterface,
                                                          QStringLiteral("Reboot"));
    message << false;
    co_return co_await callLogind(message);
}

QCoro::Task<SystemRequestAnswer> LogindSystemControl::powerOff() {
    QDBusMessage message = QDBusMessage::createMethodCall(kLogindService, kLogindPath, kManagerInterface,
                                                          QStringLiteral("PowerOff"));
    message << false;
    co_return co_await callLogind(message);
}

QCoro::Task<SleepAvailability> LogindSystemControl::canSuspend() {
    if (!m_system) {
        co_return SleepAvailability::powerManagementUnavailable;
    }
    const QDBusMessage question = QDBusMessage::createMethodCall(
        kLogindService, kLogindPath, kManagerInterface, QStringLiteral("CanSuspend"));
    const QDBusPendingCall pending = m_system->asyncCall(question, kCallTimeoutMs);
    const QDBusMessage reply = co_await qCoro(pending).waitForFinished();
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        co_return SleepAvailability::powerManagementUnavailable;
    }
    const QString answer = reply.arguments().constFirst().toString();
    co_return answer == u"yes" || answer == u"challenge" ? SleepAvailability::available
                                                         : SleepAvailability::unavailable;
}

QCoro::Task<SystemRequestAnswer> LogindSystemControl::suspend() {
    QDBusMessage message = QDBusMessage::createMethodCall(kLogindService, kLogindPath, kManagerInterface,
                                                          QStringLiteral("Suspend"));
    message << false;
    co_return co_await callLogind(message);
}

QCoro::Task<SystemRequestAnswer> LogindSystemControl::startScreenSaver() {
    if (screenSaverServicePresent()) {
        QDBusMessage message = QDBusMessage::createMethodCall(
            kScreenSaverService, kScreenSaverPath, kScreenSaverService, QStringLiteral("SetActive"));
        message << true;
        const QDBusPendingCall pending = m_session->asyncCall(message, kCallTimeoutMs);
        const QDBusMessage reply = co_await qCoro(pending).waitForFinished();
        co_return reply.type() == QDBusMessage::ReplyMessage ? SystemRequestAnswer{} : refusedBy(reply);
    }
    const XScreenSaverAnswer answer = co_await QtConcurrent::run([] { return askXServer(true); });
    if (!answer.connected) {
        co_return unavailable(QStringLiteral("The X server is not reachable."));
    }
    if (!answer.active.value_or(false)) {
        co_return SystemRequestAnswer{SystemRequestAnswer::Status::refused,
                                      QStringLiteral("xcb_force_screen_saver"),
                                      QStringLiteral("The X server refused to start its screen saver.")};
    }
    co_return SystemRequestAnswer{};
}

QCoro::Task<std::optional<bool>> LogindSystemControl::isScreenSaverActive() {
    if (screenSaverServicePresent()) {
        const QDBusMessage message = QDBusMessage::createMethodCall(
            kScreenSaverService, kScreenSaverPath, kScreenSaverService, QStringLiteral("GetActive"));
        const QDBusPendingCall pending = m_session->asyncCall(message, kCallTimeoutMs);
        const QDBusMessage reply = co_await qCoro(pending).waitForFinished();
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            co_return reply.arguments().constFirst().toBool();
        }
        co_return std::nullopt;
    }
    const XScreenSaverAnswer answer = co_await QtConcurrent::run([] { return askXServer(false); });
    co_return answer.active;
}

} // namespace mivo
