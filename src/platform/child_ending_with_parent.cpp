#include "platform/child_ending_with_parent.h"

#include "platform/child_spawn_attributes.h"
#include "platform/helper_files.h"

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <set>
#include <spawn.h>
#include <sys/socket.h>
#include <unistd.h>

namespace mivo {

namespace {

/// The running guard: Mivo's end of its socket, the notifier that tells of the guard's end (its
/// socket's end), and every group it is to guard.
struct GuardProcess {
    int socket = -1;
    std::unique_ptr<QSocketNotifier> ended;
    std::set<pid_t> groups;

    void close() {
        ended.reset();
        if (socket >= 0) {
            ::close(std::exchange(socket, -1));
        }
    }
};

GuardProcess& guardProcess() {
    static GuardProcess guard;
    return guard;
}

/// Tells the guard one line; false when it has ended (or, never seen, cannot take it now).
bool tell(const GuardProcess& guard, char sign, pid_t group) {
    const QByteArray line = sign + QByteArray::number(qint64(group)) + '\n';
    // Far below the socket's buffer, which the guard drains at once: never a partial line.
    return ::send(guard.socket, line.constData(), std::size_t(line.size()), MSG_NOSIGNAL | MSG_DONTWAIT) ==
           ssize_t(line.size());
}

std::optional<QString> startGuard(GuardProcess& guard);

/// A guard that ended while groups were guarded is replaced at once, with all of them.
void watchGuard(GuardProcess& guard) {
    if (QCoreApplication::instance() == nullptr ||
        QThread::currentThread() != QCoreApplication::instance()->thread()) {
        return;
    }
    guard.ended = std::make_unique<QSocketNotifier>(guard.socket, QSocketNotifier::Read);
    QObject::connect(guard.ended.get(), &QSocketNotifier::activated, guard.ended.get(), [&guard] {
        char byte = 0;
        if (::recv(guard.socket, &byte, 1, MSG_DONTWAIT | MSG_PEEK) != 0) {
            return;
        }
        // Deleted later: this is its own signal.
        guard.ended->setEnabled(false);
        guard.ended.release()->deleteLater();
        guard.close();
        if (!guard.groups.empty()) {
            if (const std::optional<QString> failure = startGuard(guard)) {
                qWarning("The guard of the running steps' processes could not be started again: %s",
                         qPrintable(*failure));
                guard.close();
            }
        }
    });
}

/// Starts a guard and tells it every group; why it could not.
std::optional<QString> startGuard(GuardProcess& guard) {
    QByteArray path;
    try {
        path = QFile::encodeName(ProcessGroupGuard::program());
    } catch (const HelperMissingError& missing) {
        return missing.message();
    }
    int ends[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        return QString::fromLocal8Bit(std::strerror(errno));
    }
    // Mivo's end stays Mivo's alone (closed on every exec); it turns readable, at its end, only
    // once the guard has ended.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    // A group of its own: nothing sent to a guarded group or to Mivo's reaches it.
    ChildSpawnAttributes attributes(POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(attributes.get(), 0);
    char* argv[] = {path.data(), nullptr};
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, path.constData(), &actions, attributes.get(), argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    if (spawned != 0) {
        ::close(ends[0]);
        return QString::fromLocal8Bit(std::strerror(spawned));
    }
    guard.socket = ends[0];
    for (const pid_t group : guard.groups) {
        if (!tell(guard, '+', group)) {
            return QString::fromLocal8Bit(std::strerror(errno));
        }
    }
    watchGuard(guard);
    return std::nullopt;
}

} // namespace

const QString& ProcessGroupGuard::program() {
    static const QString path = helperFilePath(HelperKind::program, QStringLiteral(MIVO_PROCESS_GROUP_GUARD));
    return path;
}

std::variant<std::unique_ptr<ProcessGroupGuard>, QString> ProcessGroupGuard::start(pid_t group) {
    GuardProcess& guard = guardProcess();
    if (guard.socket >= 0 && tell(guard, '+', group)) {
        guard.groups.insert(group);
        return std::unique_ptr<ProcessGroupGuard>(new ProcessGroupGuard(group));
    }
    // None yet, or it ended (reaped as an adopted child: it stands in a group of its own). A
    // guard that is there but cannot take the line now is not left: it would kill what it holds.
    if (guard.socket >= 0 && errno != EPIPE && errno != ECONNRESET) {
        return QString::fromLocal8Bit(std::strerror(errno));
    }
    guard.close();
    guard.groups.insert(group);
    if (const std::optional<QString> failure = startGuard(guard)) {
        guard.groups.erase(group);
        guard.close();
        return *failure;
    }
    return std::unique_ptr<ProcessGroupGuard>(new ProcessGroupGuard(group));
}

ProcessGroupGuard::~ProcessGroupGuard() {
    GuardProcess& guard = guardProcess();
    guard.groups.erase(m_group);
    // A guard that ended holds no group; the next start replaces it.
    if (guard.socket >= 0) {
        static_cast<void>(tell(guard, '-', m_group));
    }
}

} // namespace mivo
