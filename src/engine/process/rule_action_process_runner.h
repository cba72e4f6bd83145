#pragma once

#include "engine/process/rule_action_process_result.h"
#include "platform/cancellation_token.h"
#include "platform/clock.h"
#include "platform/script_host.h"

#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mivo {

/// Runs the helper programs of actions as child processes and waits for them without blocking
/// the main thread.
///
/// Every child gets argv as given (no shell unless the program is one), standard input from
/// /dev/null, and a process group of its own. It is started with posix_spawn, whose cost does
/// not grow with this process's memory (a fork copies its page tables), and watched through a
/// pidfd. Both pipes are drained while it runs, keeping the
/// first bytes up to the limit (plus one, to tell truncation) and dropping the rest, so a
/// chatty child never stalls. A timeout or a cancellation sends SIGTERM to the whole group and
/// SIGKILL 2 s later if anything of it is left; the call returns once the group is gone. While
/// the call lasts, a `ProcessGroupGuard` kills the whole group should Mivo end, however it ends;
/// what the group's members leave running once the child has ended (a script's background job)
/// is theirs.
///
/// Scripts and Shortcuts of the system's script host go through `ScriptHost` and are judged by
/// the same limits. Main thread.
class RuleActionProcessRunner final {
public:
    static constexpr std::chrono::seconds kTerminationGrace{2};
    /// The standard output kept of a shell script.
    static constexpr qint64 kShellScriptOutputLimit = 1024;

    RuleActionProcessRunner(Clock& clock, ScriptHost& scripts)
        : m_clock(clock)
        , m_scripts(scripts) {}

    /// Told the pid of a child as soon as it runs, and awaited before its end is waited for, so
    /// that what it does with the pid is done before the run answers.
    using ProcessStarted = std::function<QCoro::Task<void>(qint64 pid)>;

    /// The clock its time limits run on.
    Clock& clock() const { return m_clock; }

    /// Runs `executablePath` with `arguments` until it ends and answers how; a non-zero exit is
    /// no error. Throws RuleActionProcessLaunchError when it cannot start, HelperMissingError when
    /// the guard that ends its group with Mivo is not installed, RuleActionProcessTimeout
    /// past `timeout` (none: unbounded), CancellationError when `token` fires (a token that has
    /// already fired starts nothing). `started`, when given, is told the child's pid. Arguments
    /// and environment together more than the system starts a program with throw
    /// RuleActionProcessArgumentsTooLong.
    QCoro::Task<RuleActionProcessResult> runProcess(QString executablePath, QStringList arguments,
                                                    qint64 standardOutputLimit,
                                                    std::optional<Clock::Duration> timeout = std::nullopt,
                                                    CancellationToken token = {},
                                                    ProcessStarted started = {});

    /// The most bytes one argument can have (the system's cap on a single argument, less its
    /// terminating NUL).
    static qint64 longestArgument();

    /// "/bin/sh -c <script> mivo <arguments...>": the script sees "mivo" as $0 and the arguments
    /// as $1 onwards, never as part of its text. A script longer than one argument can be is
    /// handed to the shell on a descriptor instead, and runs the same. Keeps 1024 bytes of
    /// standard output. Throws RuleActionProcessArgumentsTooLong, naming the input, for an
    /// argument longer than `longestArgument()`, and when all of them together are more than
    /// the system starts a program with.
    QCoro::Task<RuleActionProcessResult> runShellScript(QString script, QStringList arguments,
                                                        Clock::Duration timeout,
                                                        CancellationToken token = {});

    /// An AppleScript text through the script host, bounded like a process.
    QCoro::Task<RuleActionProcessResult> runAppleScript(QString script, QStringList arguments,
                                                        qint64 standardOutputLimit, Clock::Duration timeout,
                                                        CancellationToken token = {});

    /// One of the user's Shortcuts through the script host, bounded like a process.
    QCoro::Task<RuleActionProcessResult> runShortcut(ShortcutRunRequest request, qint64 standardOutputLimit,
                                                     Clock::Duration timeout, CancellationToken token = {});

    /// "cp -p --reflink=auto -- <source> <destination>": a copy keeping attributes, cloned where
    /// the file system can. A zero exit with nothing at the destination throws
    /// RuleActionProcessEffectMissing. Like copyTree, the copy is killed when Mivo ends, however
    /// it ends. `started` is told the copy's pid (the process that writes `destination`).
    QCoro::Task<RuleActionProcessResult> copyItem(QString source, QString destination,
                                                  CancellationToken token = {}, ProcessStarted started = {});

    /// "cp -a -T --reflink=auto -- <source> <destination>": a file or a whole folder copied to
    /// the new name `destination` (never into a folder standing there), links kept as links,
    /// with modes, owners and times. A zero exit with nothing at the destination throws
    /// RuleActionProcessEffectMissing.
    QCoro::Task<RuleActionProcessResult> copyTree(QString source, QString destination,
                                                  CancellationToken token = {}, ProcessStarted started = {});

private:
    QCoro::Task<RuleActionProcessResult> runHosted(QCoro::Task<ScriptRunOutput> run,
                                                   qint64 standardOutputLimit, Clock::Duration timeout,
                                                   CancellationSource source);

    Clock& m_clock;
    ScriptHost& m_scripts;
};

} // namespace mivo
