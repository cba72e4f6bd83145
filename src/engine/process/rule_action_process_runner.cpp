#include "engine/process/rule_action_process_runner.h"

#include "engine/process/adopted_child_reaper.h"
#include "platform/bounded_wait.h"
#include "storage/file_operations.h"

#include <QProcess>
#include <QtConcurrent/QtConcurrent>
#include <cerrno>
#include <coroutine>
#include <csignal>
#include <memory>
#include <qcoro/qcorofuture.h>
#include <sys/types.h>
#include <unistd.h>

namespace mivo {

namespace {

using namespace std::chrono_literals;

struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

/// Keeps the adopted-child reaper out of a run's process group until QProcess has reaped the
/// group's leader; released once, by whichever comes first: the leader's end or the QProcess's
/// destruction (which waits for the leader).
class GroupHold final {
public:
    explicit GroupHold(pid_t group)
        : m_group(group) {
        holdChildProcessGroup(group);
    }
    GroupHold(const GroupHold&) = delete;
    GroupHold& operator=(const GroupHold&) = delete;
    ~GroupHold() { release(); }

    void release() {
        if (std::exchange(m_isHeld, false)) {
            releaseChildProcessGroup(m_group);
        }
    }

private:
    pid_t m_group;
    bool m_isHeld = true;
};

/// One child process from start to end. Everything happens on the main thread: QProcess
/// signals, clock timers and cancellation callbacks each set a flag and wake the waiting
/// coroutine.
struct ProcessRun {
    enum class State { running, exited, launchFailed };

    // Deleted later: the coroutine may end inside one of the process's own signals.
    std::unique_ptr<QProcess, DeleteLater> process{new QProcess};
    qint64 outputLimit = 0;
    QByteArray standardOutput;
    QByteArray standardError;
    std::optional<QString> readError;
    State state = State::running;
    bool stopRequested = false;
    bool timedOut = false;
    qint64 pid = 0;
    std::shared_ptr<GroupHold> groupHold;
    std::coroutine_handle<> waiter;

    void wake() {
        if (auto handle = std::exchange(waiter, {})) {
            handle.resume();
        }
    }

    /// Keeps the first `limit` + 1 bytes of everything the channel delivers, drops the rest.
    static void keep(QByteArray& kept, const QByteArray& chunk, qint64 limit) {
        const qint64 room = limit + 1 - kept.size();
        if (room > 0) {
            kept.append(chunk.left(room));
        }
    }

    void drain() {
        keep(standardOutput, process->readAllStandardOutput(), outputLimit);
        keep(standardError, process->readAllStandardError(), kProcessStandardErrorLimit);
    }

    bool groupIsGone() const { return ::kill(static_cast<pid_t>(-pid), 0) == -1 && errno == ESRCH; }

    void signalGroup(int signal) const {
        if (pid <= 0) {
            return;
        }
        // Right after the start the child may not have made its group yet: then only it exists.
        if (::kill(static_cast<pid_t>(-pid), signal) == -1 && errno == ESRCH && state == State::running) {
            ::kill(static_cast<pid_t>(pid), signal);
        }
    }
};

struct WakeAwaiter {
    std::shared_ptr<ProcessRun> run;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) { run->waiter = handle; }
    void await_resume() const noexcept {}
};

/// Suspends until something wakes the run (or `delay` passes, when given).
QCoro::Task<void> nextEvent(std::shared_ptr<ProcessRun> run, Clock& clock,
                            std::optional<Clock::Duration> delay) {
    ClockTimer timer;
    if (delay) {
        timer = clock.startTimer(*delay, [weak = std::weak_ptr(run)] {
            if (auto r = weak.lock()) {
                r->wake();
            }
        });
    }
    WakeAwaiter awaiter{run};
    co_await awaiter;
}

/// Ends whatever is left of the run's process group: SIGTERM, then SIGKILL after the grace.
/// Returns once the group is gone. Members whose parent ended were handed to Mivo, the child
/// subreaper: they are reaped here, since an ended member still counts as one of the group until
/// it is. Nothing announces that the other members ended (their parent reaps them), so past the
/// direct child the group is looked at on a short backoff; this happens only while a run is being
/// stopped.
QCoro::Task<void> endProcessGroup(std::shared_ptr<ProcessRun> run, Clock& clock) {
    run->signalGroup(SIGTERM);
    bool killed = false;
    const Clock::Duration started = clock.continuousNow();
    Clock::Duration pause = 5ms;
    for (;;) {
        if (run->state != ProcessRun::State::running) {
            // QProcess reaped the leader: every child of ours left in the group was adopted.
            reapAdoptedChildrenInGroup(static_cast<pid_t>(run->pid));
            if (run->groupIsGone()) {
                break;
            }
        }
        const Clock::Duration waited = clock.continuousNow() - started;
        if (!killed && waited >= RuleActionProcessRunner::kTerminationGrace) {
            run->signalGroup(SIGKILL);
            killed = true;
        }
        // A group that outlives SIGKILL by this much is stuck in the kernel; give up waiting.
        if (waited >= RuleActionProcessRunner::kTerminationGrace * 3) {
            break;
        }
        // The direct child's end wakes the wait at once; orphans are looked at on the backoff.
        const Clock::Duration untilKill = RuleActionProcessRunner::kTerminationGrace - waited;
        const Clock::Duration untilGivingUp = RuleActionProcessRunner::kTerminationGrace * 3 - waited;
        Clock::Duration delay = run->state == ProcessRun::State::running ? untilGivingUp : pause;
        if (!killed) {
            delay = std::min(delay, untilKill);
        }
        co_await nextEvent(run, clock, delay);
        if (run->state != ProcessRun::State::running) {
            pause = std::min<Clock::Duration>(pause * 2, 100ms);
        }
    }
}

RuleActionProcessResult resultOf(const QString& executablePath, qint64 pid, int status, const QString& reason,
                                 const QByteArray& standardOutput, const QByteArray& standardError,
                                 qint64 outputLimit) {
    const RuleProcessOutputText output = processOutputText(standardOutput, outputLimit, false);
    const RuleProcessOutputText error = processOutputText(standardError, kProcessStandardErrorLimit, true);
    RuleActionProcessResult result;
    result.executablePath = executablePath;
    result.processIdentifier = pid;
    result.terminationStatus = status;
    result.terminationReason = reason;
    result.standardOutput = output.text;
    result.standardOutputTruncated = output.truncated;
    result.standardError = error.text;
    result.standardErrorTruncated = error.truncated;
    return result;
}

QString reasonText(QProcess::ExitStatus status) {
    return status == QProcess::NormalExit ? QStringLiteral("exit") : QStringLiteral("uncaughtSignal");
}

} // namespace

QCoro::Task<RuleActionProcessResult>
RuleActionProcessRunner::runProcess(QString executablePath, QStringList arguments, qint64 standardOutputLimit,
                                    std::optional<Clock::Duration> timeout, CancellationToken token) {
    token.throwIfCancelled();
    auto run = std::make_shared<ProcessRun>();
    run->outputLimit = std::max<qint64>(standardOutputLimit, 0);
    QProcess& process = *run->process;
    process.setProgram(executablePath);
    process.setArguments(arguments);
    // A rule's child must never read the application's terminal.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setChildProcessModifier([] { ::setpgid(0, 0); });

    const std::weak_ptr<ProcessRun> weak = run;
    QObject::connect(&process, &QProcess::readyReadStandardOutput, &process, [weak] {
        if (auto r = weak.lock()) {
            r->drain();
        }
    });
    QObject::connect(&process, &QProcess::readyReadStandardError, &process, [weak] {
        if (auto r = weak.lock()) {
            r->drain();
        }
    });
    QObject::connect(&process, &QProcess::finished, &process, [weak](int, QProcess::ExitStatus) {
        if (auto r = weak.lock(); r && r->state == ProcessRun::State::running) {
            // QProcess has reaped the leader by now.
            if (r->groupHold) {
                r->groupHold->release();
            }
            r->drain();
            r->state = ProcessRun::State::exited;
            r->wake();
        }
    });
    QObject::connect(&process, &QProcess::errorOccurred, &process, [weak](QProcess::ProcessError error) {
        auto r = weak.lock();
        if (!r || r->state != ProcessRun::State::running) {
            return;
        }
        if (error == QProcess::FailedToStart) {
            r->state = ProcessRun::State::launchFailed;
            r->wake();
        } else if (error == QProcess::ReadError) {
            r->readError = r->process->errorString();
        }
    });

    process.start();
    if (run->state == ProcessRun::State::launchFailed) {
        throw RuleActionProcessLaunchError(executablePath, process.errorString());
    }
    run->pid = process.processId();
    // Both sides set the group, so it exists before either goes on.
    ::setpgid(static_cast<pid_t>(run->pid), static_cast<pid_t>(run->pid));
    // Held before the main loop runs again, so that no reaping can take the leader's status
    // from QProcess.
    run->groupHold = std::make_shared<GroupHold>(static_cast<pid_t>(run->pid));
    QObject::connect(&process, &QObject::destroyed, [hold = run->groupHold] { hold->release(); });

    auto registration = token.onCancel([weak] {
        if (auto r = weak.lock()) {
            r->stopRequested = true;
            r->wake();
        }
    });
    ClockTimer deadline;
    if (timeout) {
        deadline = m_clock.startTimer(*timeout, [weak] {
            if (auto r = weak.lock()) {
                r->timedOut = true;
                r->stopRequested = true;
                r->wake();
            }
        });
    }
    while (run->state == ProcessRun::State::running && !run->stopRequested) {
        WakeAwaiter awaiter{run};
        co_await awaiter;
    }
    deadline.stop();
    registration.reset();

    if (run->state == ProcessRun::State::launchFailed) {
        throw RuleActionProcessLaunchError(executablePath, process.errorString());
    }
    if (run->state == ProcessRun::State::running) {
        co_await endProcessGroup(run, m_clock);
        if (run->timedOut) {
            throw RuleActionProcessTimeout();
        }
        throw CancellationError();
    }
    RuleActionProcessResult result =
        resultOf(executablePath, run->pid, process.exitCode(), reasonText(process.exitStatus()),
                 run->standardOutput, run->standardError, run->outputLimit);
    if (run->readError) {
        const RuleLoggerErrorInfo info = RuleLoggerErrorInfo::make(
            RuleCodedError(QStringLiteral("process_pipe_read_failed"), *run->readError));
        result.standardOutputReadError = info;
        result.standardErrorReadError = info;
    }
    co_return result;
}

QCoro::Task<RuleActionProcessResult> RuleActionProcessRunner::runShellScript(QString script,
                                                                             QStringList arguments,
                                                                             Clock::Duration timeout,
                                                                             CancellationToken token) {
    QStringList argv{QStringLiteral("-c"), script, QStringLiteral("mivo")};
    argv.append(arguments);
    co_return co_await runProcess(QStringLiteral("/bin/sh"), argv, kShellScriptOutputLimit, timeout,
                                  std::move(token));
}

QCoro::Task<RuleActionProcessResult>
RuleActionProcessRunner::runAppleScript(QString script, QStringList arguments, qint64 standardOutputLimit,
                                        Clock::Duration timeout, CancellationToken token) {
    token.throwIfCancelled();
    CancellationSource source(token);
    auto run = m_scripts.runAppleScript(script, arguments, source.token());
    co_return co_await runHosted(std::move(run), standardOutputLimit, timeout, std::move(source));
}

QCoro::Task<RuleActionProcessResult> RuleActionProcessRunner::runShortcut(ShortcutRunRequest request,
                                                                          qint64 standardOutputLimit,
                                                                          Clock::Duration timeout,
                                                                          CancellationToken token) {
    token.throwIfCancelled();
    CancellationSource source(token);
    auto run = m_scripts.runShortcut(request, source.token());
    co_return co_await runHosted(std::move(run), standardOutputLimit, timeout, std::move(source));
}

QCoro::Task<RuleActionProcessResult> RuleActionProcessRunner::runHosted(QCoro::Task<ScriptRunOutput> run,
                                                                        qint64 standardOutputLimit,
                                                                        Clock::Duration timeout,
                                                                        CancellationSource source) {
    auto bounded = co_await awaitBounded<ScriptRunOutput>(std::move(run), m_clock, timeout, source.token());
    if (bounded.end != WaitEnd::Completed) {
        // Stops the host's run, too.
        source.cancel();
        if (bounded.end == WaitEnd::TimedOut) {
            throw RuleActionProcessTimeout();
        }
        throw CancellationError();
    }
    const ScriptRunOutput& output = *bounded.value;
    co_return resultOf(output.executablePath, output.processIdentifier, output.terminationStatus,
                       output.terminationReason, output.standardOutput, output.standardError,
                       std::max<qint64>(standardOutputLimit, 0));
}

namespace {

/// Runs "/bin/cp" with `arguments` and checks that a zero exit left something at `destination`.
QCoro::Task<RuleActionProcessResult> runCopy(RuleActionProcessRunner& runner, QStringList arguments,
                                             QString destination, CancellationToken token) {
    RuleActionProcessResult result =
        co_await runner.runProcess(QStringLiteral("/bin/cp"), arguments, 0, std::nullopt, token);
    if (result.terminationStatus == 0) {
        // GCC 12 destroys a temporary inside a co_await expression twice: the future is named.
        QFuture<bool> check =
            QtConcurrent::run([destination] { return entryAttributes(destination).has_value(); });
        const bool copied = co_await check;
        if (!copied) {
            throw RuleActionProcessEffectMissing(result.executablePath);
        }
    }
    co_return result;
}

} // namespace

QCoro::Task<RuleActionProcessResult> RuleActionProcessRunner::copyItem(QString source, QString destination,
                                                                       CancellationToken token) {
    // GCC 12 cannot keep a braced list inside a co_await expression: the arguments are named.
    const QStringList arguments{QStringLiteral("-p"), QStringLiteral("--reflink=auto"), QStringLiteral("--"),
                                source, destination};
    auto copying = runCopy(*this, arguments, destination, std::move(token));
    co_return co_await std::move(copying);
}

QCoro::Task<RuleActionProcessResult> RuleActionProcessRunner::copyTree(QString source, QString destination,
                                                                       CancellationToken token) {
    const QStringList arguments{QStringLiteral("-a"),
                                QStringLiteral("-T"),
                                QStringLiteral("--reflink=auto"),
                                QStringLiteral("--"),
                                source,
                                destination};
    auto copying = runCopy(*this, arguments, destination, std::move(token));
    co_return co_await std::move(copying);
}

} // namespace mivo
