#include "platform/linux/dbus_script_command_listener.h"

#include "platform/bounded_wait.h"
#include "platform/clock.h"
#include "platform/linux/script_command_bus.h"

#include <QDBusError>
#include <QDBusPendingCall>
#include <QLoggingCategory>
#include <dbus/dbus.h>
#include <qcoro/qcorodbus.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcScriptCommandBus, "mivo.platform.script-commands")

namespace mivo {

namespace {

const QString kBusService = QStringLiteral("org.freedesktop.DBus");
const QString kBusPath = QStringLiteral("/org/freedesktop/DBus");
const QString kBusInterface = QStringLiteral("org.freedesktop.DBus");
/// A question to the bus daemon about a caller; it answers at once unless it is stuck.
constexpr int kCallerQuestionTimeoutMs = 10'000;
/// RequestName's flag: fail rather than wait in the queue behind the owner.
constexpr uint kDoNotQueue = 0x4;
constexpr uint kPrimaryOwner = 1;
constexpr uint kAlreadyOwner = 4;

/// How many bytes of received messages the connection holds before it stops reading.
///
/// The D-Bus library stops reading while the messages it has received and not yet freed hold
/// its default bound (63 MiB), and reads on once they are freed. QtDBus frees a call on the
/// thread that answered it, and from there cannot switch its own thread's socket notifier back
/// on ("Socket notifiers cannot be enabled or disabled from another thread"): one call of 64 MiB
/// left the connection deaf until the process ended. The bound is raised past a few of the
/// largest messages the bus carries (128 MiB each), so that calls never reach it; a call past
/// the listener's bounds is refused and freed as it arrives.
constexpr long kReceivedBytesBound = 4L * DBUS_MAXIMUM_MESSAGE_LENGTH;

QString callerText(const std::optional<qint64>& processID) {
    return processID ? QStringLiteral("process %1").arg(*processID) : QStringLiteral("an unknown process");
}

} // namespace

DBusScriptCommandListener::DBusScriptCommandListener(Clock& clock, QObject* parent)
    : ScriptCommandListener(parent)
    , m_clock(clock) {}

DBusScriptCommandListener::~DBusScriptCommandListener() {
    *m_alive = false;
    if (m_bus && m_exported) {
        m_bus->unregisterObject(script_command_bus::kPath);
    }
}

void DBusScriptCommandListener::attachBus(QDBusConnection bus) {
    if (m_bus || !bus.isConnected()) {
        return;
    }
    if (auto* connection = static_cast<DBusConnection*>(bus.internalPointer())) {
        dbus_connection_set_max_received_size(connection, kReceivedBytesBound);
    }
    m_bus = std::move(bus);
    m_attached.set();
}

QCoro::Task<ScriptCommandListener::NameClaim>
DBusScriptCommandListener::claimName(std::chrono::milliseconds bound) {
    // A claim past its bound must not go on to take the name behind the caller's back.
    CancellationSource abandon;
    // Named: GCC 12 destroys temporaries made inside a co_await expression twice.
    auto claiming = requestName(bound, abandon.token());
    const std::optional<Clock::Duration> limit = bound;
    auto result = co_await awaitBounded<NameClaim>(std::move(claiming), m_clock, limit);
    if (result.end != WaitEnd::Completed) {
        abandon.cancel();
        qCWarning(lcScriptCommandBus) << "The session bus did not answer the claim of"
                                      << script_command_bus::kService << "within" << bound.count() << "ms";
        co_return NameClaim::unavailable;
    }
    co_return *result.value;
}

QCoro::Task<ScriptCommandListener::NameClaim>
DBusScriptCommandListener::requestName(std::chrono::milliseconds bound, CancellationToken abandoned) {
    auto alive = m_alive;
    const auto deadline = m_clock.continuousNow() + bound;
    auto attached = m_attached.wait(abandoned);
    co_await attached; // throws once the claim is abandoned
    if (!*alive) {
        co_return NameClaim::unavailable;
    }
    if (!m_exported) {
        // Exported before the name is ours, so that the first call after the claim finds it.
        m_exported = m_bus->registerObject(script_command_bus::kPath, script_command_bus::kInterface, this,
                                           QDBusConnection::ExportScriptableSlots);
        if (!m_exported) {
            qCWarning(lcScriptCommandBus)
                << "Cannot export the script-command object:" << m_bus->lastError().message();
            co_return NameClaim::unavailable;
        }
    }
    auto request =
        QDBusMessage::createMethodCall(kBusService, kBusPath, kBusInterface, QStringLiteral("RequestName"));
    request << script_command_bus::kService << kDoNotQueue;
    const auto remaining =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - m_clock.continuousNow());
    const QDBusPendingCall call = m_bus->asyncCall(request, std::max<int>(1, int(remaining.count())));
    auto finished = qCoro(call).waitForFinished();
    const QDBusMessage reply = co_await finished;
    if (!*alive) {
        co_return NameClaim::unavailable;
    }
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        qCWarning(lcScriptCommandBus) << "Cannot claim" << script_command_bus::kService
                                      << "on the session bus:" << reply.errorMessage();
        co_return NameClaim::unavailable;
    }
    const uint answer = reply.arguments().constFirst().toUInt();
    if (abandoned.isCancelled()) {
        if (answer == kPrimaryOwner) {
            auto release = QDBusMessage::createMethodCall(kBusService, kBusPath, kBusInterface,
                                                          QStringLiteral("ReleaseName"));
            release << script_command_bus::kService;
            m_bus->asyncCall(release);
        }
        co_return NameClaim::unavailable;
    }
    if (answer == kPrimaryOwner || answer == kAlreadyOwner) {
        qCInfo(lcScriptCommandBus) << "Listening for script commands as" << script_command_bus::kService;
        co_return NameClaim::obtained;
    }
    qCInfo(lcScriptCommandBus) << script_command_bus::kService << "is held by another process";
    co_return NameClaim::heldElsewhere;
}

void DBusScriptCommandListener::Trigger(const QString& kind, const QString& parameter,
                                        const QString& payload) {
    if (!calledFromDBus()) {
        return;
    }
    // Past the bounds, whoever calls: refused before the call is held any longer.
    if (const auto refusal = scriptCommandSizeRefusal(parameter, payload)) {
        refuseAtOnce(*refusal);
        return;
    }
    setDelayedReply(true);
    // Runs on by itself; the call is answered when the caller is known.
    [[maybe_unused]] auto answering = answerTrigger(message(), kind, parameter, payload);
}

void DBusScriptCommandListener::OpenUrls(const QStringList& urls) {
    if (!calledFromDBus()) {
        return;
    }
    // The links waiting are counted once the caller is known; their number and size now.
    if (const auto refusal = openUrlsRefusal(urls)) {
        refuseAtOnce(*refusal);
        return;
    }
    setDelayedReply(true);
    [[maybe_unused]] auto answering = answerOpenUrls(message(), urls);
}

void DBusScriptCommandListener::ReportUnopenedUrls(uint pastWaiting, uint tooLong) {
    if (!calledFromDBus()) {
        return;
    }
    setDelayedReply(true);
    [[maybe_unused]] auto answering = answerUnopenedUrls(message(), pastWaiting, tooLong);
}

void DBusScriptCommandListener::refuseAtOnce(const QString& refusal) {
    qCWarning(lcScriptCommandBus).noquote()
        << "Refused a" << message().member() << "call from" << message().service() + ":" << refusal;
    sendErrorReply(script_command_bus::kRefusedError, refusal);
}

QCoro::Task<DBusScriptCommandListener::Caller> DBusScriptCommandListener::identify(QString sender) {
    auto alive = m_alive;
    auto userQuestion = QDBusMessage::createMethodCall(kBusService, kBusPath, kBusInterface,
                                                       QStringLiteral("GetConnectionUnixUser"));
    userQuestion << sender;
    auto processQuestion = QDBusMessage::createMethodCall(kBusService, kBusPath, kBusInterface,
                                                          QStringLiteral("GetConnectionUnixProcessID"));
    processQuestion << sender;
    // Both asked at once; the daemon answers in order.
    const QDBusPendingCall userCall = m_bus->asyncCall(userQuestion, kCallerQuestionTimeoutMs);
    const QDBusPendingCall processCall = m_bus->asyncCall(processQuestion, kCallerQuestionTimeoutMs);
    auto userFinished = qCoro(userCall).waitForFinished();
    const QDBusMessage userReply = co_await userFinished;
    auto processFinished = qCoro(processCall).waitForFinished();
    const QDBusMessage processReply = co_await processFinished;
    Caller caller;
    if (!*alive) {
        co_return caller;
    }
    if (userReply.type() == QDBusMessage::ReplyMessage && !userReply.arguments().isEmpty()) {
        caller.userID = userReply.arguments().constFirst().toUInt();
    }
    if (processReply.type() == QDBusMessage::ReplyMessage && !processReply.arguments().isEmpty()) {
        caller.processID = qint64(processReply.arguments().constFirst().toUInt());
    }
    co_return caller;
}

bool DBusScriptCommandListener::admit(const QDBusMessage& call, const Caller& caller) {
    if (caller.userID && *caller.userID == ::getuid()) {
        return true;
    }
    qCWarning(lcScriptCommandBus).noquote()
        << "Refused a" << call.member() << "call from" << callerText(caller.processID) << "of"
        << (caller.userID ? QStringLiteral("user %1").arg(*caller.userID)
                          : QStringLiteral("an unknown user"));
    m_bus->send(call.createErrorReply(script_command_bus::kAccessDeniedError,
                                      QStringLiteral("Only the user running Mivo may call it.")));
    return false;
}

QCoro::Task<void> DBusScriptCommandListener::answerTrigger(QDBusMessage call, QString kind, QString parameter,
                                                           QString payload) {
    auto alive = m_alive;
    auto identifying = identify(call.service());
    const Caller caller = co_await identifying;
    if (!*alive || !admit(call, caller)) {
        co_return;
    }
    auto reading = readScriptCommand(kind, parameter, payload);
    if (!reading.command) {
        qCWarning(lcScriptCommandBus).noquote()
            << "Refused a script command from" << callerText(caller.processID) + ":" << reading.refusal;
        m_bus->send(call.createErrorReply(script_command_bus::kRefusedError, reading.refusal));
        co_return;
    }
    reading.command->callerProcessID = caller.processID;
    qCDebug(lcScriptCommandBus).noquote()
        << "Accepted a script command of kind" << kind << "from" << callerText(caller.processID);
    // Answered with what became of it, which the handler tells without awaiting any run.
    auto delivering = deliverCommand(std::move(*reading.command));
    const ScriptCommandOutcome outcome = co_await delivering;
    if (!*alive) {
        co_return;
    }
    if (outcome.status != ScriptCommandOutcome::Status::started) {
        qCInfo(lcScriptCommandBus).noquote() << "A script command from" << callerText(caller.processID)
                                             << "started nothing:" << outcome.sentence;
    }
    m_bus->send(call.createReply({scriptCommandStatusName(outcome.status), outcome.sentence}));
}

QCoro::Task<void> DBusScriptCommandListener::answerOpenUrls(QDBusMessage call, QStringList urls) {
    auto alive = m_alive;
    auto identifying = identify(call.service());
    const Caller caller = co_await identifying;
    if (!*alive || !admit(call, caller)) {
        co_return;
    }
    // Counted now, right before the links are handed on: no other call comes in between.
    if (const auto refusal = openUrlsRefusalNow(urls)) {
        qCWarning(lcScriptCommandBus).noquote()
            << "Refused links from" << callerText(caller.processID) + ":" << *refusal;
        m_bus->send(call.createErrorReply(script_command_bus::kRefusedError, *refusal));
        co_return;
    }
    m_bus->send(call.createReply());
    deliverOpenUrls(std::move(urls));
}

QCoro::Task<void> DBusScriptCommandListener::answerUnopenedUrls(QDBusMessage call, uint pastWaiting,
                                                                uint tooLong) {
    auto alive = m_alive;
    auto identifying = identify(call.service());
    const Caller caller = co_await identifying;
    if (!*alive || !admit(call, caller)) {
        co_return;
    }
    qCWarning(lcScriptCommandBus).noquote()
        << "Links from" << callerText(caller.processID) << "were not opened:" << pastWaiting
        << "past those that may wait," << tooLong << "longer than 8 KiB";
    m_bus->send(call.createReply());
    deliverUnopenedUrls(qsizetype(pastWaiting), qsizetype(tooLong));
}

} // namespace mivo
