#include "engine/process/adopted_child_reaper.h"

#include "platform/held_child_groups.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace mivo {

namespace {

Q_LOGGING_CATEGORY(lcReaper, "mivo.engine.process")

bool g_isSubreaper = false;
/// [0] is written by the signal handler, [1] read on the main thread.
int g_wakePipe[2] = {-1, -1};
struct sigaction g_previousAction {};

// Only async-signal-safe work: one byte into the pipe, then whatever handler was there before
// (Qt installs one of its own where the kernel gives no pidfd).
void handleChildSignal(int signal, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    const char byte = 0;
    [[maybe_unused]] auto written = ::write(g_wakePipe[0], &byte, 1);
    if (g_previousAction.sa_flags & SA_SIGINFO) {
        if (g_previousAction.sa_sigaction) {
            g_previousAction.sa_sigaction(signal, info, context);
        }
    } else if (g_previousAction.sa_handler != SIG_DFL && g_previousAction.sa_handler != SIG_IGN) {
        g_previousAction.sa_handler(signal);
    }
    errno = savedErrno;
}

bool isReapable(pid_t child) {
    // A zombie keeps its group until it is reaped.
    const pid_t group = ::getpgid(child);
    return group > 0 && group != ::getpgrp() && !isChildProcessGroupHeld(group);
}

} // namespace

bool becomeChildSubreaper() {
    if (::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0) {
        qCWarning(lcReaper) << "Could not become the child subreaper; orphaned processes go to PID 1:"
                            << std::strerror(errno);
        return false;
    }
    g_isSubreaper = true;
    // What waited behind a released group's ended children is taken at once.
    setChildProcessGroupReleaseHandler([] { reapAdoptedChildren(); });
    return true;
}

void reapAdoptedChildrenOnSignal() {
    if (g_wakePipe[0] >= 0) {
        return;
    }
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_wakePipe) != 0) {
        qCWarning(lcReaper) << "Could not create the child signal pipe; adopted processes are reaped only"
                               " when a step's process group ends:"
                            << std::strerror(errno);
        return;
    }
    struct sigaction action {};
    action.sa_sigaction = handleChildSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_RESTART | SA_NOCLDSTOP;
    ::sigaction(SIGCHLD, &action, &g_previousAction);
    auto* notifier = new QSocketNotifier(g_wakePipe[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char buffer[64];
        while (::read(g_wakePipe[1], buffer, sizeof buffer) > 0) {
        }
        reapAdoptedChildren();
    });
    // A child that ended before the handler was there signalled already.
    reapAdoptedChildren();
}

int reapAdoptedChildren() {
    if (!g_isSubreaper) {
        return 0;
    }
    int reaped = 0;
    for (;;) {
        // Looked at, not reaped: the first ended child may be one that QProcess waits for.
        siginfo_t info{};
        if (::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == 0) {
            break;
        }
        // The kernel shows the first ended child only. One that is not ours to reap is reaped
        // by its owner soon; what waits behind it is taken on the next signal, or when the
        // runner releases the group of the child in front (which it does once QProcess reaped it).
        if (!isReapable(info.si_pid) || ::waitpid(info.si_pid, nullptr, WNOHANG) != info.si_pid) {
            break;
        }
        ++reaped;
    }
    return reaped;
}

int reapAdoptedChildrenInGroup(pid_t group) {
    if (group <= 0 || group == ::getpgrp() || isChildProcessGroupHeld(group)) {
        return 0;
    }
    int reaped = 0;
    while (::waitpid(-group, nullptr, WNOHANG) > 0) {
        ++reaped;
    }
    return reaped;
}

} // namespace mivo
