#pragma once

#include "platform/cancellation_token.h"
#include "platform/rule_coded_error.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mivo {

/// What a script or Shortcut run printed and how it ended. Output is handed over whole; the
/// caller bounds what it keeps.
struct ScriptRunOutput {
    /// The program that ran, as the log names it.
    QString executablePath;
    qint64 processIdentifier = 0;
    /// The exit status, or the signal number for a run ended by a signal.
    int terminationStatus = 0;
    /// "exit" or "uncaughtSignal".
    QString terminationReason = QStringLiteral("exit");
    QByteArray standardOutput;
    QByteArray standardError;
    friend bool operator==(const ScriptRunOutput&, const ScriptRunOutput&) = default;
};

/// One request to the Shortcuts tool: run a Shortcut, or open it in the Shortcuts editor.
///
/// The tool's command line is "run", the name, then "--input-path" and "--output-path" with
/// their files when given; or "view" and the name (the files are not used).
struct ShortcutRunRequest {
    enum class Operation { run, view };
    QString name{};
    /// The file the Shortcut reads its input from, and the one it writes its result to (empty:
    /// none).
    QString inputPath{};
    QString outputPath{};
    Operation operation = Operation::run;
    friend bool operator==(const ShortcutRunRequest&, const ShortcutRunRequest&) = default;
};

/// Thrown by a script host that cannot run what was asked ("script_host_unsupported").
class ScriptHostUnsupportedError final : public RuleCodedError {
public:
    enum class Kind { appleScript, shortcuts };
    explicit ScriptHostUnsupportedError(Kind kind);
};

/// Runs AppleScript texts and the user's Shortcuts (automation workflows of the system's own
/// Shortcuts tool) and says which script hosts the system has.
/// Main thread.
class ScriptHost {
public:
    virtual ~ScriptHost() = default;

    /// Whether this system has Shortcuts at all.
    virtual bool canRunShortcuts() const = 0;

    /// Whether this system runs AppleScript at all (and so can call rules from one).
    virtual bool canRunAppleScript() const = 0;

    /// The listing of the user's Shortcuts as the tool prints it, one name a line; none when
    /// the listing failed or Shortcuts are unsupported. Ends early with none when `token` fires.
    virtual QCoro::Task<std::optional<QString>> listShortcuts(CancellationToken token) = 0;

    /// Offers a Shortcut file to the user for installation; completes when the offer was made.
    virtual QCoro::Task<void> importShortcut(const QString& filePath) = 0;

    /// Runs an AppleScript text; `arguments` reach its run handler. Whatever exit status it
    /// ends with is answered. Throws ScriptHostUnsupportedError where AppleScript does not
    /// exist, CancellationError when `token` fires (the run is then stopped).
    virtual QCoro::Task<ScriptRunOutput> runAppleScript(const QString& script, const QStringList& arguments,
                                                        CancellationToken token) = 0;

    /// Runs one of the user's Shortcuts; otherwise as runAppleScript.
    virtual QCoro::Task<ScriptRunOutput> runShortcut(const ShortcutRunRequest& request,
                                                     CancellationToken token) = 0;
};

} // namespace mivo
