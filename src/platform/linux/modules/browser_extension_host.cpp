// The native-messaging host that the browser starts for Mivo's extension: it relays the
// extension's messages to the running Mivo over its socket and Mivo's back, unchanged
// (platform/linux/browser_extension_protocol.h). While Mivo is not there (not started yet, quit,
// or crashed) it waits for Mivo's socket to appear, following its folder with inotify, and then
// connects, saying the extension's hello again; so the extension stays connected to it and
// nothing is started anew while Mivo is away. It ends when the browser closes the connection or
// sends what the protocol refuses.

#include "platform/linux/browser_extension_protocol.h"
#include "platform/xdg_folders.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

namespace protocol = mivo::browser_extension;

/// The least time between two connections to Mivo.
constexpr std::int64_t kReconnectionIntervalMs = 1000;

bool readFully(int fd, char* into, std::size_t size) {
    while (size > 0) {
        const ssize_t got = ::read(fd, into, size);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        into += got;
        size -= std::size_t(got);
    }
    return true;
}

bool writeFully(int fd, const char* from, std::size_t size) {
    while (size > 0) {
        const ssize_t put = ::write(fd, from, size);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return false;
        }
        from += put;
        size -= std::size_t(put);
    }
    return true;
}

/// One whole message from `fd`; none when the side went or broke the protocol.
std::optional<QByteArray> readMessage(int fd) {
    char prefix[4];
    if (!readFully(fd, prefix, sizeof prefix)) {
        return std::nullopt;
    }
    const std::uint32_t length = protocol::readLengthPrefix(prefix);
    if (length > protocol::kMaximumMessageBytes) {
        return std::nullopt;
    }
    QByteArray body(qsizetype(length), Qt::Uninitialized);
    if (!readFully(fd, body.data(), length) || !protocol::parseMessage(body)) {
        return std::nullopt;
    }
    return body;
}

bool writeMessage(int fd, const QByteArray& body) {
    const QByteArray prefix = protocol::lengthPrefix(std::uint32_t(body.size()));
    return writeFully(fd, prefix.constData(), 4) &&
           writeFully(fd, body.constData(), std::size_t(body.size()));
}

/// Mivo's socket, connected; -1 when Mivo is not running or the socket is not the user's own.
int connectToMivo(const std::string& runtime) {
    const std::string path = runtime + "/Mivo/" + protocol::kSocketName;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        return -1;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    // The extension's messages go only to a Mivo of the same user.
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::getuid()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

/// An inotify descriptor following where Mivo's socket appears: its folder, or, while that does
/// not exist, the runtime folder it is made in; -1 when neither can be followed.
int watchForSocket(const std::string& runtime) {
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (watch < 0) {
        return -1;
    }
    const std::string folder = runtime + "/Mivo";
    if (::inotify_add_watch(watch, folder.c_str(),
                            IN_CREATE | IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF) < 0 &&
        ::inotify_add_watch(watch, runtime.c_str(), IN_CREATE | IN_MOVED_TO) < 0) {
        ::close(watch);
        return -1;
    }
    return watch;
}

/// What the browser sent while Mivo was away: its hello is kept to be said again; false when the
/// browser went or broke the protocol.
bool readFromBrowser(std::optional<QByteArray>& hello, QByteArray* message) {
    std::optional<QByteArray> read = readMessage(STDIN_FILENO);
    if (!read) {
        return false;
    }
    const std::optional<QJsonObject> object = protocol::parseMessage(*read);
    if (object && object->value(QStringLiteral("type")).toString() == u"hello") {
        hello = *read;
    }
    if (message) {
        *message = std::move(*read);
    }
    return true;
}

/// Waits until something happens where Mivo's socket appears; false when the browser went.
bool awaitMivo(int watch, std::optional<QByteArray>& hello) {
    pollfd sides[2] = {{STDIN_FILENO, POLLIN, 0}, {watch, POLLIN, 0}};
    for (;;) {
        if (::poll(sides, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (sides[0].revents != 0 && !readFromBrowser(hello, nullptr)) {
            return false;
        }
        if (sides[1].revents != 0) {
            char events[4096];
            while (::read(watch, events, sizeof events) > 0) {
            }
            return true;
        }
    }
}

std::int64_t monotonicMilliseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

/// Lets `milliseconds` pass, keeping what the browser says; false when the browser went.
bool pause(std::optional<QByteArray>& hello, std::int64_t milliseconds) {
    const std::int64_t until = monotonicMilliseconds() + milliseconds;
    pollfd browser{STDIN_FILENO, POLLIN, 0};
    for (;;) {
        const std::int64_t left = until - monotonicMilliseconds();
        if (left <= 0) {
            return true;
        }
        const int ready = ::poll(&browser, 1, int(left));
        if (ready < 0 && errno != EINTR) {
            return false;
        }
        if (ready > 0 && !readFromBrowser(hello, nullptr)) {
            return false;
        }
    }
}

/// Relays between the browser and a connected Mivo; false when the browser went, true when
/// Mivo did.
bool relay(int mivo, std::optional<QByteArray>& hello) {
    pollfd sides[2] = {{STDIN_FILENO, POLLIN, 0}, {mivo, POLLIN, 0}};
    for (;;) {
        if (::poll(sides, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (sides[0].revents != 0) {
            QByteArray message;
            if (!readFromBrowser(hello, &message)) {
                return false;
            }
            if (!writeMessage(mivo, message)) {
                return true;
            }
        }
        if (sides[1].revents != 0) {
            const std::optional<QByteArray> message = readMessage(mivo);
            if (!message) {
                return true;
            }
            if (!writeMessage(STDOUT_FILENO, *message)) {
                return false;
            }
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    // A side that went shows as a failed write, not as a signal.
    ::signal(SIGPIPE, SIG_IGN);
    const std::optional<QString> runtimeFolder = mivo::xdgRuntimeDir();
    if (!runtimeFolder) {
        return 1;
    }
    const std::string runtime = QFile::encodeName(*runtimeFolder).toStdString();
    const QJsonObject host{{QStringLiteral("type"), QStringLiteral("host")},
                           {QStringLiteral("origin"), argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString()},
                           {QStringLiteral("browserProcess"), qint64(::getppid())}};
    const QByteArray hostMessage = QJsonDocument(host).toJson(QJsonDocument::Compact);
    std::optional<QByteArray> hello;
    bool awoken = false;
    for (;;) {
        // The watch comes first, so that a socket made between the attempt and the wait is seen.
        const int watch = watchForSocket(runtime);
        int mivo = connectToMivo(runtime);
        // A socket just made may not listen yet: a few short tries, only after a change.
        const std::string socketPath = runtime + "/Mivo/" + protocol::kSocketName;
        for (int attempt = 0; mivo < 0 && awoken && attempt < 10 && ::access(socketPath.c_str(), F_OK) == 0;
             ++attempt) {
            ::usleep(20'000);
            mivo = connectToMivo(runtime);
        }
        awoken = false;
        if (mivo >= 0) {
            if (watch >= 0) {
                ::close(watch);
            }
            const std::int64_t connectedAt = monotonicMilliseconds();
            const bool mivoWent = writeMessage(mivo, hostMessage) && (!hello || writeMessage(mivo, *hello))
                                      ? relay(mivo, hello)
                                      : true;
            ::close(mivo);
            if (!mivoWent) {
                return 0;
            }
            // A Mivo that ends the connection at once (it refuses this host) is tried again at
            // most once a reconnection interval.
            const std::int64_t lasted = monotonicMilliseconds() - connectedAt;
            if (lasted < kReconnectionIntervalMs && !pause(hello, kReconnectionIntervalMs - lasted)) {
                return 0;
            }
            continue;
        }
        if (watch < 0) {
            return 1;
        }
        const bool browserStays = awaitMivo(watch, hello);
        ::close(watch);
        if (!browserStays) {
            return 0;
        }
        awoken = true;
    }
}
