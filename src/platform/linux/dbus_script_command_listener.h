#pragma once

#include "platform/async_event.h"
#include "platform/cancellation_token.h"
#include "platform/script_command_listener.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <memory>
#include <optional>

namespace mivo {

class Clock;

/// The script-command listener on the session bus: exports Trigger(s kind, s parameter,
/// s payload) -> (s status, s sentence), OpenUrls(as urls) and ReportUnopenedUrls(u pastWaiting,
/// u tooLong) at "/app/mivo/Mivo" (interface "app.mivo.Mivo") and owns "app.mivo.Mivo". A call past the size
/// bounds is refused as it arrives; any other is answered only after the bus daemon said which user and
/// process made it (asked asynchronously, bounded): calls from another user are refused, and the caller's
/// process id goes with each command.
class DBusScriptCommandListener final : public ScriptCommandListener, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "app.mivo.Mivo")
public:
    /// Starts without a bus until `attachBus`.
    explicit DBusScriptCommandListener(Clock& clock, QObject* parent = nullptr);
    ~DBusScriptCommandListener() override;

    /// The session bus, once it answered; a later call is ignored.
    void attachBus(QDBusConnection bus);

    QCoro::Task<NameClaim> claimName(std::chrono::milliseconds bound = std::chrono::seconds(10)) override;

    // The bus methods; their names are the interface's.
public slots:
    Q_SCRIPTABLE void Trigger(const QString& kind, const QString& parameter, const QString& payload);
    Q_SCRIPTABLE void OpenUrls(const QStringList& urls);
    Q_SCRIPTABLE void ReportUnopenedUrls(uint pastWaiting, uint tooLong);

private:
    struct Caller {
        std::optional<uint> userID;
        std::optional<qint64> processID;
    };

    QCoro::Task<NameClaim> requestName(std::chrono::milliseconds bound, CancellationToken abandoned);
    QCoro::Task<Caller> identify(QString sender);
    QCoro::Task<void> answerTrigger(QDBusMessage call, QString kind, QString parameter, QString payload);
    QCoro::Task<void> answerOpenUrls(QDBusMessage call, QStringList urls);
    QCoro::Task<void> answerUnopenedUrls(QDBusMessage call, uint pastWaiting, uint tooLong);
    /// Answers the call being delivered with `refusal`, before its caller is known.
    void refuseAtOnce(const QString& refusal);
    /// Answers `call` with an error unless `caller` is this user; whether it is.
    bool admit(const QDBusMessage& call, const Caller& caller);

    Clock& m_clock;
    std::optional<QDBusConnection> m_bus;
    AsyncEvent m_attached;
    bool m_exported = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace mivo
