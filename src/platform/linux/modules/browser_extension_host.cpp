// The native-messaging host that the browser starts for Mivo's extension: it relays the
// extension's messages to the running Mivo over its socket and Mivo's back, unchanged, and ends
// when either side goes or sends what the protocol refuses (platform/linux/browser_extension_protocol.h).

#include "platform/linux/browser_extension_protocol.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

namespace protocol = mivo::browser_extension;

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
int connectToMivo() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0') {
        return -1;
    }
    const std::string path = std::string(runtime) + "/Mivo/" + protocol::kSocketName;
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

} // namespace

int main(int argc, char** argv) {
    // A side that went shows as a failed write, not as a signal.
    ::signal(SIGPIPE, SIG_IGN);
    const int mivo = connectToMivo();
    if (mivo < 0) {
        return 1;
    }
    QJsonObject host{{QStringLiteral("type"), QStringLiteral("host")},
                     {QStringLiteral("origin"), argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString()},
                     {QStringLiteral("browserProcess"), qint64(::getppid())}};
    if (!writeMessage(mivo, QJsonDocument(host).toJson(QJsonDocument::Compact))) {
        return 1;
    }
    pollfd sides[2] = {{STDIN_FILENO, POLLIN, 0}, {mivo, POLLIN, 0}};
    for (;;) {
        if (::poll(sides, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return 1;
        }
        for (int at = 0; at < 2; ++at) {
            if (sides[at].revents == 0) {
                continue;
            }
            const std::optional<QByteArray> message = readMessage(sides[at].fd);
            const int other = at == 0 ? mivo : STDOUT_FILENO;
            if (!message || !writeMessage(other, *message)) {
                return 0;
            }
        }
    }
}
