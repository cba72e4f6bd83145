#include "platform/child_ending_with_parent.h"

#include "platform/child_spawn_attributes.h"
#include "platform/helper_files.h"

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace mivo {

namespace {

/// Reaps an ended guard from the main loop once its pidfd says it has ended, then goes (or goes
/// with the application, when the loop ends first).
void reapWhenEnded(int pidFd) {
    auto* notifier = new QSocketNotifier(pidFd, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier, pidFd] {
        notifier->setEnabled(false);
        siginfo_t info{};
        // Fails when the adopted-child reaper came first; either way it is gone.
        ::waitid(P_PIDFD, idtype_t(pidFd), &info, WEXITED | WNOHANG);
        ::close(pidFd);
        notifier->deleteLater();
    });
}

} // namespace

const QString& ProcessGroupGuard::program() {
    static const QString path = helperFilePath(HelperKind::program, QStringLiteral(MIVO_PROCESS_GROUP_GUARD));
    return path;
}

std::variant<std::unique_ptr<ProcessGroupGuard>, QString> ProcessGroupGuard::start(pid_t group) {
    QByteArray path;
    try {
        path = QFile::encodeName(program());
    } catch (const HelperMissingError& missing) {
        return missing.message();
    }
    QByteArray parent = QByteArray::number(qint64(::getpid()));
    QByteArray groupText = QByteArray::number(qint64(group));
    char* argv[] = {path.data(), parent.data(), groupText.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    // A group of its own: nothing sent to the guarded group or to Mivo's reaches it.
    ChildSpawnAttributes attributes(POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(attributes.get(), 0);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, path.constData(), &actions, attributes.get(), argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return QString::fromLocal8Bit(std::strerror(spawned));
    }
    const int pidFd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidFd < 0) {
        const int error = errno;
        // Not waited for: in a group of its own, the adopted-child reaper takes it.
        ::kill(pid, SIGKILL);
        return QString::fromLocal8Bit(std::strerror(error));
    }
    return std::unique_ptr<ProcessGroupGuard>(new ProcessGroupGuard(pid, pidFd));
}

ProcessGroupGuard::~ProcessGroupGuard() {
    ::syscall(SYS_pidfd_send_signal, m_pidFd, SIGKILL, nullptr, 0);
    if (QCoreApplication::instance() != nullptr &&
        QThread::currentThread() == QCoreApplication::instance()->thread()) {
        reapWhenEnded(m_pidFd);
    } else {
        // No main loop to reap it from: a SIGKILLed guard ends at once.
        siginfo_t info{};
        ::waitid(P_PIDFD, idtype_t(m_pidFd), &info, WEXITED);
        ::close(m_pidFd);
    }
}

} // namespace mivo
