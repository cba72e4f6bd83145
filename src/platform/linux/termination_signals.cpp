#include "platform/termination_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace mivo {

namespace {
int g_signalPipe[2] = {-1, -1};
bool g_connected = false;

// Only async-signal-safe work here: one byte into the pipe, read on the main thread.
void handleSignal(int signal) {
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] auto written = ::write(g_signalPipe[0], &byte, 1);
}
} // namespace

void ignoreBrokenPipeSignals() {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGPIPE, &action, nullptr);
}

void installTerminationSignalHandlers() {
    if (g_signalPipe[0] >= 0) {
        return;
    }
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_signalPipe) != 0) {
        qWarning("Could not create the signal pipe; SIGTERM will end the process abruptly.");
        return;
    }
    struct sigaction action {};
    action.sa_handler = handleSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    // A launcher may start us with them blocked; one that arrived before this point is then
    // pending, and is taken now rather than never.
    sigset_t terminating;
    sigemptyset(&terminating);
    sigaddset(&terminating, SIGTERM);
    sigaddset(&terminating, SIGINT);
    ::pthread_sigmask(SIG_UNBLOCK, &terminating, nullptr);
}

void quitOnTerminationSignals(std::function<void()> onSignal) {
    installTerminationSignalHandlers();
    if (g_signalPipe[0] < 0 || g_connected) {
        return;
    }
    g_connected = true;
    // The notifier is level-triggered: a byte written before it existed wakes it on the first
    // pass of the event loop.
    auto* notifier =
        new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [onSignal = std::move(onSignal)] {
        char buffer[16];
        while (::read(g_signalPipe[1], buffer, sizeof buffer) > 0) {
        }
        onSignal();
    });
}

} // namespace mivo
