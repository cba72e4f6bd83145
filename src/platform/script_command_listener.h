#pragma once

#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mivo {

/// The kinds of script command; `scriptCommandKindName` gives what callers pass for each.
enum class ScriptCommandKind { appleScript, python, shell };

/// "apple-script", "python" or "shell".
QString scriptCommandKindName(ScriptCommandKind kind);
/// The kind a caller's name means; nothing for any other text (names are exact).
std::optional<ScriptCommandKind> scriptCommandKindFromName(const QString& name);

/// What other programs may hand over, checked before anything is accepted.
struct ScriptCommandLimits {
    /// The payload's JSON text, in UTF-8 bytes.
    static constexpr qsizetype maxPayloadBytes = 64 * 1024;
    /// Nested arrays and objects, the outermost counting as one.
    static constexpr int maxPayloadDepth = 8;
    /// The parameter (a rule's id, or any text a rule matches), in UTF-8 bytes.
    static constexpr qsizetype maxParameterBytes = 64 * 1024;
    /// Links in one call.
    static constexpr qsizetype maxOpenUrls = 16;
    /// Each link, in UTF-8 bytes.
    static constexpr qsizetype maxUrlBytes = 8 * 1024;
    /// Links handed over and not yet taken up, across calls: a call that would leave more
    /// waiting is refused whole.
    static constexpr qsizetype maxWaitingOpenUrls = 64;
};

/// Why a call's parameter or payload is past its size bound, one English sentence for the
/// caller; nothing when both are within. Read before anything else of the call, so that a call
/// past the bounds is refused and let go at once.
std::optional<QString> scriptCommandSizeRefusal(const QString& parameter, const QString& payloadText);

/// A payload text read against the limits: `value` when accepted (undefined for an empty
/// text: no payload), else `refusal`, one English sentence for the caller.
struct ScriptCommandPayloadReading {
    std::optional<QJsonValue> value;
    QString refusal;
};
ScriptCommandPayloadReading readScriptCommandPayload(const QString& text);

/// Why a list of links is refused, or nothing when it may be opened, with `waitingLinks`
/// links of earlier calls still waiting.
std::optional<QString> openUrlsRefusal(const QStringList& urls, qsizetype waitingLinks = 0);

/// One accepted script command.
struct ScriptCommand {
    ScriptCommandKind kind = ScriptCommandKind::shell;
    /// The caller's parameter as given (usually a rule's id); empty when none.
    QString parameter;
    /// The parsed payload, within the limits; undefined when none was given. Any JSON value:
    /// what a payload that is no object means is the receiver's to decide.
    QJsonValue payload;
    /// The calling process, as the bus names it; nothing when the bus did not tell.
    std::optional<qint64> callerProcessID;
};

/// What became of an accepted script command, as the caller is answered.
struct ScriptCommandOutcome {
    enum class Status {
        /// The rules it names listen and were handed the command (their runs are not awaited).
        started,
        /// It arrived before Mivo had armed its rules; it runs once they are, if they listen.
        held,
        /// Its parameter is a rule's id and no rule has it.
        noSuchRule,
        /// No rule it names can start: disabled, without a trigger of the kind, or marked as
        /// one that won't run.
        notStarted,
    };
    Status status = Status::started;
    /// One English sentence naming the rule and why it did not start; empty when it started.
    QString sentence;

    friend bool operator==(const ScriptCommandOutcome&, const ScriptCommandOutcome&) = default;
};

/// "started", "held", "no-such-rule" or "not-started": the status as the caller reads it.
QString scriptCommandStatusName(ScriptCommandOutcome::Status status);

/// A call read against the rules: `command` when accepted (its caller not yet set), else
/// `refusal`, one English sentence for the caller.
struct ScriptCommandReading {
    std::optional<ScriptCommand> command;
    QString refusal;
};
ScriptCommandReading readScriptCommand(const QString& kindName, const QString& parameter,
                                       const QString& payloadText);

/// Receives script commands and link hand-overs from other programs of the same user, as the
/// owner of the well-known name "app.mivo.Mivo" on the user's session bus. Calls from another
/// user, parameters and payloads past `ScriptCommandLimits`, payloads that are no JSON, unknown
/// kinds, link lists past the limits and links beyond those that may wait are refused; the
/// caller learns that and nothing is handed on.
///
/// The composition sets the handlers, then claims the name. Main thread only; handlers are
/// called on it. A command's caller is answered with what its handler says became of it; links
/// are handed on after their call was answered.
class ScriptCommandListener : public QObject {
    Q_OBJECT
public:
    /// Hands the command on and says what became of it, without waiting for any run.
    using CommandHandler = std::function<QCoro::Task<ScriptCommandOutcome>(ScriptCommand)>;
    /// An empty list asks to open the main window.
    using OpenUrlsHandler = std::function<void(QStringList)>;
    /// Links of a second start that did not reach Mivo: `pastWaiting` past those that may wait,
    /// `tooLong` longer than a link may be. Shown to the user as one message.
    using UnopenedUrlsHandler = std::function<void(qsizetype pastWaiting, qsizetype tooLong)>;
    /// How many links handed over earlier wait still, not yet taken up by their receiver.
    using WaitingLinksCount = std::function<qsizetype()>;

    enum class NameClaim {
        /// This process owns the name now.
        obtained,
        /// Another process holds it (a running Mivo).
        heldElsewhere,
        /// No session bus, or it did not answer within the bound.
        unavailable,
    };

    using QObject::QObject;

    void setCommandHandler(CommandHandler handler) { m_commandHandler = std::move(handler); }
    /// `waitingLinks` tells how many links the handler holds still, so that links never pile up
    /// beyond `ScriptCommandLimits::maxWaitingOpenUrls` however often others call.
    void setOpenUrlsHandler(OpenUrlsHandler handler, WaitingLinksCount waitingLinks) {
        m_openUrlsHandler = std::move(handler);
        m_waitingLinks = std::move(waitingLinks);
    }
    void setUnopenedUrlsHandler(UnopenedUrlsHandler handler) { m_unopenedUrlsHandler = std::move(handler); }

    /// Claims the name without queueing for it and says how that went. Never blocks the
    /// calling thread; waits for the bus and its answer for at most `bound`.
    virtual QCoro::Task<NameClaim> claimName(std::chrono::milliseconds bound = std::chrono::seconds(10)) = 0;

protected:
    /// Hands an accepted call on; dropped (with a log line) while no handler is set, which
    /// a command's caller learns.
    QCoro::Task<ScriptCommandOutcome> deliverCommand(ScriptCommand command);
    void deliverOpenUrls(QStringList urls);
    void deliverUnopenedUrls(qsizetype pastWaiting, qsizetype tooLong);
    /// Why `urls` are refused now, the links still waiting counted; nothing when accepted.
    std::optional<QString> openUrlsRefusalNow(const QStringList& urls) const;

private:
    CommandHandler m_commandHandler;
    OpenUrlsHandler m_openUrlsHandler;
    WaitingLinksCount m_waitingLinks;
    UnopenedUrlsHandler m_unopenedUrlsHandler;
};

/// Hands links (none: open the main window) to the running Mivo; whether one answered (it
/// refuses a list past the limits). Blocking: for short-lived processes without an event loop
/// window (a second start handing over). Needs a QCoreApplication.
bool sendOpenUrls(const QStringList& urls, std::chrono::milliseconds timeout = std::chrono::seconds(10));

/// What became of a second start's links.
struct LinkHandOver {
    enum class End {
        /// The running Mivo took every link (none: it opened its window).
        delivered,
        /// It took `taken` of them and was told of the rest, which it shows as one message.
        partlyRefused,
        /// No session bus, or none on which Mivo answers, could be reached: `problem` says why.
        unreachable,
        /// Mivo took a call and did not answer it in time.
        noAnswer,
    };
    End end = End::unreachable;
    qsizetype taken = 0;
    /// Why links were refused, or why Mivo could not be reached: one English sentence.
    QString problem;
};

/// Hands a second start's links to the running Mivo, within one bound for everything: in calls
/// of at most `ScriptCommandLimits::maxOpenUrls`, at most `maxWaitingOpenUrls` in all, until it
/// refuses one; links past them and links longer than `maxUrlBytes` are not sent, and Mivo is
/// told how many, so that it shows them as one message. Blocking, like `sendOpenUrls`.
LinkHandOver handOverLinks(const QStringList& urls,
                           std::chrono::milliseconds bound = std::chrono::seconds(10));

} // namespace mivo
