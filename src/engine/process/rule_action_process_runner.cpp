#include "engine/process/rule_action_process_runner.h"

#include "engine/process/adopted_child_reaper.h"
#include "platform/bounded_wait.h"
#include "platform/child_ending_with_parent.h"
#include "platform/child_spawn_attributes.h"
#include "platform/held_child_groups.h"
#include "platform/helper_files.h"
#include "storage/file_operations.h"

#include <QFile>
#include <QSocketNotifier>
#include <QtConcurrent/QtConcurrent>
#include <cerrno>
#include <coroutine>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <qcoro/qcorofuture.h>
#include <sched.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <variant>
#include <vector>

namespace mivo {

namespace {

using namespace std::chrono_literals;

struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

/// Keeps the adopted-child reaper out of a run's process group until the runner has reaped the
/// group's leader; released once, by whichever comes first: the leader's reaping or the end of
/// the run (which leaves a leader still running, killed, to the reaper).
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

/// A file descriptor closed with its owner.
class OwnedDescriptor final {
public:
    OwnedDescriptor() = default;
    explicit OwnedDescriptor(int fd)
        : m_fd(fd) {}
    OwnedDescriptor(OwnedDescriptor&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1)) {}
    OwnedDescriptor& operator=(OwnedDescriptor&& other) noexcept {
        if (this != &other) {
            reset();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    ~OwnedDescriptor() { reset(); }

    int get() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }
    void reset() {
        if (m_fd >= 0) {
            ::close(std::exchange(m_fd, -1));
        }
    }

private:
    int m_fd = -1;
};

/// What a started child hands back: its pid, a pidfd that becomes readable when it ends, and
/// the read ends of its standard output and error (non-blocking).
struct SpawnedChild {
    pid_t pid = -1;
    OwnedDescriptor pidFd;
    OwnedDescriptor standardOutput;
    OwnedDescriptor standardError;
    /// Its group's guard, told of the group before the child could run ahead.
    std::unique_ptr<ProcessGroupGuard> guard;
};

/// Why a start failed: the errno (none when it was not the system's) and its text.
struct SpawnFailure {
    int error = 0;
    QString reason;
};

/// A child's output pipes, made ready before it is started (our ends non-blocking).
class ChildPlumbing final {
public:
    /// The plumbing, or the errno of what failed.
    static std::variant<std::unique_ptr<ChildPlumbing>, int> make() {
        auto plumbing = std::make_unique<ChildPlumbing>();
        int outputPipe[2] = {-1, -1};
        if (::pipe2(outputPipe, O_CLOEXEC) != 0) {
            return errno;
        }
        plumbing->outputRead = OwnedDescriptor(outputPipe[0]);
        plumbing->outputWrite = OwnedDescriptor(outputPipe[1]);
        int errorPipe[2] = {-1, -1};
        if (::pipe2(errorPipe, O_CLOEXEC) != 0) {
            return errno;
        }
        plumbing->errorRead = OwnedDescriptor(errorPipe[0]);
        plumbing->errorWrite = OwnedDescriptor(errorPipe[1]);
        // Only our ends: the child's must block, as a child expects of its outputs.
        ::fcntl(plumbing->outputRead.get(), F_SETFL, O_NONBLOCK);
        ::fcntl(plumbing->errorRead.get(), F_SETFL, O_NONBLOCK);
        return plumbing;
    }

    OwnedDescriptor outputRead;
    OwnedDescriptor errorRead;
    OwnedDescriptor outputWrite;
    OwnedDescriptor errorWrite;
};

/// The descriptor a shell script's text is handed to the shell on (see runShellScript).
constexpr int kScriptDescriptor = 3;

/// The file actions that put a child's descriptors in place: standard input from /dev/null, the
/// outputs into the plumbing's pipes, `script` (when open, and above the standard three) as
/// descriptor 3, and every other descriptor closed.
class ChildFileActions final {
public:
    ChildFileActions(const ChildPlumbing& plumbing, int script) {
        posix_spawn_file_actions_init(&m_actions);
        posix_spawn_file_actions_addopen(&m_actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&m_actions, plumbing.outputWrite.get(), STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&m_actions, plumbing.errorWrite.get(), STDERR_FILENO);
        // Last, so that nothing put in place before overwrites its source.
        if (script >= 0) {
            posix_spawn_file_actions_adddup2(&m_actions, script, kScriptDescriptor);
        }
        posix_spawn_file_actions_addclosefrom_np(&m_actions,
                                                 script >= 0 ? kScriptDescriptor + 1 : STDERR_FILENO + 1);
    }
    ~ChildFileActions() { posix_spawn_file_actions_destroy(&m_actions); }
    ChildFileActions(const ChildFileActions&) = delete;
    ChildFileActions& operator=(const ChildFileActions&) = delete;

    const posix_spawn_file_actions_t* get() const { return &m_actions; }

private:
    posix_spawn_file_actions_t m_actions;
};

/// The plumbing for this thread's next child, made after the last one started, off the time
/// from a trigger to the child's start.
std::unique_ptr<ChildPlumbing>& sparePlumbing() {
    thread_local std::unique_ptr<ChildPlumbing> spare;
    return spare;
}

/// The spare plumbing, or new plumbing made on the spot when there is none.
std::variant<std::unique_ptr<ChildPlumbing>, int> takePlumbing() {
    if (std::unique_ptr<ChildPlumbing>& spare = sparePlumbing()) {
        return std::move(spare);
    }
    return ChildPlumbing::make();
}

void prepareNextPlumbing() {
    std::variant<std::unique_ptr<ChildPlumbing>, int> made = ChildPlumbing::make();
    if (auto* plumbing = std::get_if<std::unique_ptr<ChildPlumbing>>(&made)) {
        sparePlumbing() = std::move(*plumbing);
    }
}

/// Starts `program` the way posix_spawn does (glibc: clone with CLONE_VM | CLONE_VFORK), so the
/// cost does not grow with this process's memory as a fork's does: in a group of its own,
/// standard input from /dev/null, both outputs into pipes, `script` (when open) as descriptor 3,
/// every other descriptor closed, the default signal dispositions and an empty signal mask. A
/// program without a slash is looked up on PATH. The exec's own failure comes back here,
/// synchronously.
std::variant<SpawnedChild, SpawnFailure> spawnChild(const QString& program, const QStringList& arguments,
                                                    int script) {
    const auto failure = [](int error) {
        return SpawnFailure{error, QString::fromLocal8Bit(std::strerror(error))};
    };
    std::variant<std::unique_ptr<ChildPlumbing>, int> taken = takePlumbing();
    if (const int* error = std::get_if<int>(&taken)) {
        return failure(*error);
    }
    const std::unique_ptr<ChildPlumbing> plumbing =
        std::move(std::get<std::unique_ptr<ChildPlumbing>>(taken));

    ChildSpawnAttributes attributes(POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(attributes.get(), 0);

    std::vector<QByteArray> texts;
    texts.reserve(std::size_t(arguments.size()) + 1);
    texts.push_back(QFile::encodeName(program));
    for (const QString& argument : arguments) {
        texts.push_back(argument.toLocal8Bit());
    }
    std::vector<char*> argv;
    argv.reserve(texts.size() + 1);
    for (QByteArray& text : texts) {
        argv.push_back(text.data());
    }
    argv.push_back(nullptr);

    const ChildFileActions actions(*plumbing, script);
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, argv[0], actions.get(), attributes.get(), argv.data(), environ);
    if (spawned != 0) {
        return failure(spawned);
    }
    // The group, not only the child, ends with Mivo, however Mivo ends: told to the guard before
    // the child gets the CPU, so that no moment of its run is unguarded. A guard that cannot
    // start fails the launch.
    std::variant<std::unique_ptr<ProcessGroupGuard>, QString> guarded = ProcessGroupGuard::start(pid);
    if (const QString* unguarded = std::get_if<QString>(&guarded)) {
        // Not waited for here: its group is not held, so the adopted-child reaper takes it.
        ::kill(-pid, SIGKILL);
        return SpawnFailure{0, *unguarded};
    }
    // The child was started on this CPU, and this thread, woken by its exec, would go on with
    // the run's bookkeeping ahead of it: the child's own start is what the user waits for.
    ::sched_yield();
    SpawnedChild child;
    child.pid = pid;
    child.guard = std::move(std::get<std::unique_ptr<ProcessGroupGuard>>(guarded));
    // Nobody else reaps the child (its group is held before the main loop runs again), so the
    // pid cannot stand for another process yet.
    // The call, not glibc 2.36's declaration of it, which lacks C linkage.
    child.pidFd = OwnedDescriptor(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    if (!child.pidFd.isOpen()) {
        const int error = errno;
        // Not waited for here: its group is not held, so the adopted-child reaper takes it.
        ::kill(-pid, SIGKILL);
        return failure(error);
    }
    child.standardOutput = std::move(plumbing->outputRead);
    child.standardError = std::move(plumbing->errorRead);
    prepareNextPlumbing();
    return child;
}

/// One child process from start to end. Everything happens on the main thread: descriptor
/// notifiers, clock timers and cancellation callbacks each set a flag and wake the waiting
/// coroutine.
struct ProcessRun {
    enum class State { running, exited };

    /// One output pipe: its read end, the notifier that reads it as data comes, and what was kept.
    struct Channel {
        OwnedDescriptor fd;
        // Deleted later: the coroutine may end inside the notifier's own signal.
        std::unique_ptr<QSocketNotifier, DeleteLater> notifier;
        QByteArray kept;
        qint64 limit = 0;
    };

    Channel standardOutput;
    Channel standardError;
    std::optional<QString> readError;
    State state = State::running;
    bool stopRequested = false;
    bool timedOut = false;
    qint64 pid = 0;
    OwnedDescriptor pidFd;
    std::unique_ptr<QSocketNotifier, DeleteLater> exitNotifier;
    int exitCode = 0;
    bool crashed = false;
    std::shared_ptr<GroupHold> groupHold;
    /// Kills the group if Mivo ends while the run lasts; ends after the destructor's own kill.
    std::unique_ptr<ProcessGroupGuard> guard;
    std::coroutine_handle<> waiter;

    ProcessRun() = default;
    ProcessRun(const ProcessRun&) = delete;
    ProcessRun& operator=(const ProcessRun&) = delete;

    /// A run given up before its leader ended (its task was destroyed): the group is killed and
    /// left to the adopted-child reaper, with no wait on this thread.
    ~ProcessRun() {
        if (state == State::running && pid > 0) {
            signalGroup(SIGKILL);
        }
        closeChannel(standardOutput);
        closeChannel(standardError);
        if (exitNotifier) {
            exitNotifier->setEnabled(false);
        }
    }

    void wake() {
        if (auto handle = std::exchange(waiter, {})) {
            handle.resume();
        }
    }

    static void closeChannel(Channel& channel) {
        if (channel.notifier) {
            channel.notifier->setEnabled(false);
        }
        channel.fd.reset();
    }

    /// Reads whatever the pipe holds now, keeping the first `limit` + 1 bytes of everything it
    /// delivers and dropping the rest, so a chatty child never stalls. Closes it at its end.
    void drain(Channel& channel) {
        char buffer[16384];
        while (channel.fd.isOpen()) {
            const ssize_t count = ::read(channel.fd.get(), buffer, sizeof buffer);
            if (count > 0) {
                const qint64 room = channel.limit + 1 - channel.kept.size();
                if (room > 0) {
                    channel.kept.append(buffer, qsizetype(std::min<qint64>(room, count)));
                }
            } else if (count == 0) {
                closeChannel(channel);
            } else if (errno == EINTR) {
                continue;
            } else {
                if (errno != EAGAIN) {
                    readError = QString::fromLocal8Bit(std::strerror(errno));
                    closeChannel(channel);
                }
                return;
            }
        }
    }

    void watch(Channel& channel, OwnedDescriptor fd, qint64 limit, const std::weak_ptr<ProcessRun>& weak) {
        channel.fd = std::move(fd);
        channel.limit = limit;
        channel.notifier.reset(new QSocketNotifier(channel.fd.get(), QSocketNotifier::Read));
        QObject::connect(channel.notifier.get(), &QSocketNotifier::activated, channel.notifier.get(),
                         [weak, channel = &channel] {
                             if (auto r = weak.lock()) {
                                 r->drain(*channel);
                             }
                         });
    }

    /// The leader's end: reaped, its last output read, its group given to the reaper.
    void reap() {
        siginfo_t info{};
        if (state != State::running ||
            ::waitid(P_PIDFD, idtype_t(pidFd.get()), &info, WEXITED | WNOHANG) != 0 || info.si_pid == 0) {
            return;
        }
        crashed = info.si_code != CLD_EXITED;
        exitCode = info.si_status;
        exitNotifier->setEnabled(false);
        pidFd.reset();
        if (groupHold) {
            groupHold->release();
        }
        // What the child wrote before it ended is in the pipes; a descendant that keeps them
        // open is not waited for.
        drain(standardOutput);
        drain(standardError);
        closeChannel(standardOutput);
        closeChannel(standardError);
        state = State::exited;
        wake();
    }

    bool groupIsGone() const { return ::kill(static_cast<pid_t>(-pid), 0) == -1 && errno == ESRCH; }

    void signalGroup(int signal) const {
        if (pid <= 0) {
            return;
        }
        // The group is made before the child runs; a leader not reaped yet still holds it.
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
            // The leader is reaped: every child of ours left in the group was adopted.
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

/// A memory file holding `bytes`, sealed against any change, or the errno of what failed. Its
/// descriptor is above the standard three (a child's file actions put those in place first).
std::variant<OwnedDescriptor, int> sealedMemoryFile(const QByteArray& bytes) {
    OwnedDescriptor file(::memfd_create("mivo-shell-script", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (!file.isOpen()) {
        return errno;
    }
    if (file.get() <= STDERR_FILENO) {
        file = OwnedDescriptor(::fcntl(file.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
        if (!file.isOpen()) {
            return errno;
        }
    }
    qint64 written = 0;
    while (written < bytes.size()) {
        const ssize_t wrote =
            ::write(file.get(), bytes.constData() + written, std::size_t(bytes.size() - written));
        if (wrote < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        written += wrote;
    }
    if (::fcntl(file.get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
        return errno;
    }
    return file;
}

/// What starting `program` with `arguments` and this process's environment hands the system:
/// each text with its terminating NUL.
qint64 startingBytes(const QString& program, const QStringList& arguments) {
    qint64 bytes = QFile::encodeName(program).size() + 1;
    for (const QString& argument : arguments) {
        bytes += argument.toLocal8Bit().size() + 1;
    }
    for (char** variable = environ; *variable != nullptr; ++variable) {
        bytes += qint64(std::strlen(*variable)) + 1;
    }
    return bytes;
}

/// `RuleActionProcessRunner::runProcess`, with `script` (when open) handed to the child as
/// descriptor 3.
QCoro::Task<RuleActionProcessResult> runChild(Clock& clock, QString executablePath, QStringList arguments,
                                              qint64 standardOutputLimit,
                                              std::optional<Clock::Duration> timeout, CancellationToken token,
                                              RuleActionProcessRunner::ProcessStarted started,
                                              OwnedDescriptor script) {
    token.throwIfCancelled();
    // Nothing starts that could not be guarded: a missing guard fails the run with its own name.
    ProcessGroupGuard::program();
    std::variant<SpawnedChild, SpawnFailure> spawned = spawnChild(executablePath, arguments, script.get());
    // The child has its own copy.
    script.reset();
    if (const SpawnFailure* failure = std::get_if<SpawnFailure>(&spawned)) {
        if (failure->error == E2BIG) {
            throw RuleActionProcessArgumentsTooLong::together(
                executablePath, startingBytes(executablePath, arguments), ::sysconf(_SC_ARG_MAX));
        }
        throw RuleActionProcessLaunchError(executablePath, failure->reason);
    }
    SpawnedChild& child = std::get<SpawnedChild>(spawned);
    auto run = std::make_shared<ProcessRun>();
    run->pid = child.pid;
    // Held before the main loop runs again, so that no reaping can take the leader's status.
    run->groupHold = std::make_shared<GroupHold>(child.pid);
    run->pidFd = std::move(child.pidFd);
    run->guard = std::move(child.guard);
    const std::weak_ptr<ProcessRun> weak = run;
    run->watch(run->standardOutput, std::move(child.standardOutput), std::max<qint64>(standardOutputLimit, 0),
               weak);
    run->watch(run->standardError, std::move(child.standardError), kProcessStandardErrorLimit, weak);
    run->exitNotifier.reset(new QSocketNotifier(run->pidFd.get(), QSocketNotifier::Read));
    QObject::connect(run->exitNotifier.get(), &QSocketNotifier::activated, run->exitNotifier.get(), [weak] {
        if (auto r = weak.lock()) {
            r->reap();
        }
    });

    auto registration = token.onCancel([weak] {
        if (auto r = weak.lock()) {
            r->stopRequested = true;
            r->wake();
        }
    });
    ClockTimer deadline;
    if (timeout) {
        deadline = clock.startTimer(*timeout, [weak] {
            if (auto r = weak.lock()) {
                r->timedOut = true;
                r->stopRequested = true;
                r->wake();
            }
        });
    }
    if (started) {
        // The child's end, a cancellation or the deadline meanwhile is kept in the run's state.
        auto telling = started(run->pid);
        co_await std::move(telling);
    }
    while (run->state == ProcessRun::State::running && !run->stopRequested) {
        WakeAwaiter awaiter{run};
        co_await awaiter;
    }
    deadline.stop();
    registration.reset();

    if (run->state == ProcessRun::State::running) {
        co_await endProcessGroup(run, clock);
        if (run->timedOut) {
            throw RuleActionProcessTimeout();
        }
        throw CancellationError();
    }
    RuleActionProcessResult result =
        resultOf(executablePath, run->pid, run->exitCode,
                 run->crashed ? QStringLiteral("uncaughtSignal") : QStringLiteral("exit"),
                 run->standardOutput.kept, run->standardError.kept, run->standardOutput.limit);
    if (run->readError) {
        const RuleLoggerErrorInfo info = RuleLoggerErrorInfo::make(
            RuleCodedError(QStringLiteral("process_pipe_read_failed"), *run->readError));
        result.standardOutputReadError = info;
        result.standardErrorReadError = info;
    }
    co_return result;
}

} // namespace

QCoro::Task<RuleActionProcessResult>
RuleActionProcessRunner::runProcess(QString executablePath, QStringList arguments, qint64 standardOutputLimit,
                                    std::optional<Clock::Duration> timeout, CancellationToken token,
                                    ProcessStarted started) {
    auto running = runChild(m_clock, std::move(executablePath), std::move(arguments), standardOutputLimit,
                            timeout, std::move(token), std::move(started), OwnedDescriptor());
    co_return co_await std::move(running);
}

qint64 RuleActionProcessRunner::longestArgument() {
    // MAX_ARG_STRLEN: 32 pages, the terminating NUL included.
    return 32 * qint64(::sysconf(_SC_PAGESIZE)) - 1;
}

QCoro::Task<RuleActionProcessResult> RuleActionProcessRunner::runShellScript(QString script,
                                                                             QStringList arguments,
                                                                             Clock::Duration timeout,
                                                                             CancellationToken token) {
    token.throwIfCancelled();
    const qint64 longest = longestArgument();
    for (qsizetype index = 0; index < arguments.size(); ++index) {
        const qint64 bytes = arguments.at(index).toLocal8Bit().size();
        if (bytes > longest) {
            throw RuleActionProcessArgumentsTooLong::input(index + 1, bytes, longest);
        }
    }
    // A script an argument can carry goes as one, exactly as "sh -c" has always taken it: its
    // shell's complaints stay as they were (those about a sourced file also name the file,
    // "mivo: 3: /dev/fd/3: ..."). A longer one is handed over in a sealed memory file on descriptor 3 that
    // the shell sources:
    // "." runs it in the same shell, so $0 is still "mivo" and $@ the inputs, with the same
    // working folder and environment. Standard input stays /dev/null (a script read from it
    // would be read by its own commands too). The shell reads the file through a descriptor of
    // its own that its children do not inherit, so the script's first words close descriptor 3,
    // on its first line so that line numbers stay the script's own. A temporary file would
    // outlive a Mivo that was killed, and "sh <file>" would make the file's name $0.
    QString command = std::move(script);
    OwnedDescriptor file;
    if (const QByteArray text = command.toLocal8Bit(); text.size() > longest) {
        std::variant<OwnedDescriptor, int> sealed =
            sealedMemoryFile("exec " + QByteArray::number(kScriptDescriptor) + "<&-; " + text);
        if (const int* error = std::get_if<int>(&sealed)) {
            throw RuleActionProcessLaunchError(QStringLiteral("/bin/sh"),
                                               QString::fromLocal8Bit(std::strerror(*error)));
        }
        file = std::move(std::get<OwnedDescriptor>(sealed));
        command = QStringLiteral(". /dev/fd/%1").arg(kScriptDescriptor);
    }
    QStringList argv{QStringLiteral("-c"), command, QStringLiteral("mivo")};
    argv.append(arguments);
    auto running = runChild(m_clock, QStringLiteral("/bin/sh"), std::move(argv), kShellScriptOutputLimit,
                            timeout, std::move(token), {}, std::move(file));
    co_return co_await std::move(running);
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
///
/// The copy ends with Mivo (`childEndingWithParent`): a copy that ran on after Mivo was killed
/// would still be filling its temporary while the next start removes it.
QCoro::Task<RuleActionProcessResult> runCopy(RuleActionProcessRunner& runner, QStringList arguments,
                                             QString destination, CancellationToken token,
                                             RuleActionProcessRunner::ProcessStarted started) {
    const QString copy = QStringLiteral("/bin/cp");
    const ChildCommand command = childEndingWithParent(copy, arguments);
    RuleActionProcessResult result = co_await runner.runProcess(command.program, command.arguments, 0,
                                                                std::nullopt, token, std::move(started));
    // The program that ran (setpriv gave its process to it).
    result.executablePath = copy;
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
                                                                       CancellationToken token,
                                                                       ProcessStarted started) {
    // GCC 12 cannot keep a braced list inside a co_await expression: the arguments are named.
    const QStringList arguments{QStringLiteral("-p"), QStringLiteral("--reflink=auto"), QStringLiteral("--"),
                                source, destination};
    auto copying = runCopy(*this, arguments, destination, std::move(token), std::move(started));
    co_return co_await std::move(copying);
}

QCoro::Task<RuleActionProcessResult> RuleActionProcessRunner::copyTree(QString source, QString destination,
                                                                       CancellationToken token,
                                                                       ProcessStarted started) {
    const QStringList arguments{QStringLiteral("-a"),
                                QStringLiteral("-T"),
                                QStringLiteral("--reflink=auto"),
                                QStringLiteral("--"),
                                source,
                                destination};
    auto copying = runCopy(*this, arguments, destination, std::move(token), std::move(started));
    co_return co_await std::move(copying);
}

} // namespace mivo
