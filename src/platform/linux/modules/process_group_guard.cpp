// Ends a process group when the process that started this guard ends, however it ends.
//
//   mivo_process_group_guard <parent pid> <group>
//
// Waits on a pidfd of <parent>, which becomes readable once that whole process has ended
// (whichever of its threads started the guard), and then sends SIGKILL to <group>. Signals a
// user or a session sends to a group or a terminal leave it running: only SIGKILL, from its
// starter once the group no longer needs guarding, ends it otherwise.

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <initializer_list>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

pid_t pidArgument(const char* text) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    return errno == 0 && end != text && *end == '\0' && value > 1 ? pid_t(value) : 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        return 2;
    }
    const pid_t parent = pidArgument(argv[1]);
    const pid_t group = pidArgument(argv[2]);
    if (parent == 0 || group == 0) {
        return 2;
    }
    for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGUSR1, SIGUSR2}) {
        std::signal(signal, SIG_IGN);
    }
    // The call, not glibc 2.36's declaration of it, which lacks C linkage.
    const int watched = static_cast<int>(::syscall(SYS_pidfd_open, parent, 0));
    // A parent that ended before the pidfd was taken has handed this process on already.
    if (watched >= 0 && ::getppid() == parent) {
        pollfd ended{watched, POLLIN, 0};
        while (::poll(&ended, 1, -1) < 0 && errno == EINTR) {
        }
    }
    ::kill(-group, SIGKILL);
    return 0;
}
