// Ends the process groups it is told of when the process that started it ends, however it ends.
//
//   mivo_process_group_guard
//
// Its standard input is one end of a socket whose other end only its starter holds: a line
// "+<group>" adds a group to guard, "-<group>" takes it off again. The end of that input (the
// starter has ended, and the kernel closed its end) sends SIGKILL to every group still guarded.
// Signals a user or a session sends to a group or a terminal leave it running.

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <initializer_list>
#include <set>
#include <string>
#include <unistd.h>

namespace {

pid_t groupOf(const std::string& text) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    return errno == 0 && end != text.c_str() && *end == '\0' && value > 1 ? pid_t(value) : 0;
}

} // namespace

int main(int argc, char**) {
    if (argc != 1) {
        return 2;
    }
    for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGUSR1, SIGUSR2}) {
        std::signal(signal, SIG_IGN);
    }
    std::set<pid_t> groups;
    std::string pending;
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            break;
        }
        pending.append(buffer, std::size_t(count));
        std::size_t start = 0;
        for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
            const std::string line = pending.substr(start, end - start);
            if (const pid_t group = line.size() > 1 ? groupOf(line.substr(1)) : 0) {
                if (line[0] == '+') {
                    groups.insert(group);
                } else if (line[0] == '-') {
                    groups.erase(group);
                }
            }
        }
        pending.erase(0, start);
        // No line is this long: what came is no request.
        if (pending.size() > 64) {
            pending.clear();
        }
    }
    for (const pid_t group : groups) {
        ::kill(-group, SIGKILL);
    }
    return 0;
}
