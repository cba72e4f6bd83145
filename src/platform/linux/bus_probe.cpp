#include "platform/linux/bus_probe.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace mivo {

namespace {

QByteArray unescaped(const QByteArray& value) { return QByteArray::fromPercentEncoding(value); }

enum class SocketAnswer { NotConnected, Answered, Silent };

// Connects, sends the opening of the handshake (a NUL byte and an AUTH line) and waits for one
// line back. Any line counts: a bus that rejects the mechanism still answers.
SocketAnswer socketAnswers(const BusSocketAddress& socketAddress, std::chrono::milliseconds timeout) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const qsizetype offset = socketAddress.abstract ? 1 : 0;
    if (socketAddress.path.isEmpty() ||
        size_t(socketAddress.path.size() + offset) >= sizeof address.sun_path) {
        return SocketAnswer::NotConnected;
    }
    std::memcpy(address.sun_path + offset, socketAddress.path.constData(), size_t(socketAddress.path.size()));
    const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + offset + socketAddress.path.size() +
                                       (socketAddress.abstract ? 0 : 1));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return SocketAnswer::NotConnected;
    }
    SocketAnswer answer = SocketAnswer::NotConnected;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
        answer = SocketAnswer::Silent;
        const QByteArray hello = QByteArray(1, '\0') + "AUTH\r\n";
        if (::send(fd, hello.constData(), size_t(hello.size()), MSG_NOSIGNAL) == hello.size()) {
            pollfd reading{fd, POLLIN, 0};
            int ready = 0;
            do {
                ready = ::poll(&reading, 1, int(timeout.count()));
            } while (ready < 0 && errno == EINTR);
            char reply[64];
            if (ready > 0 && ::recv(fd, reply, sizeof reply, 0) > 0) {
                answer = SocketAnswer::Answered;
            }
        }
    }
    ::close(fd);
    return answer;
}

} // namespace

std::optional<QList<BusSocketAddress>> busSocketAddresses(const QByteArray& address) {
    QList<BusSocketAddress> sockets;
    for (const QByteArray& alternative : address.split(';')) {
        if (alternative.trimmed().isEmpty()) {
            continue;
        }
        const qsizetype colon = alternative.indexOf(':');
        if (colon < 0 || alternative.left(colon) != "unix") {
            return std::nullopt;
        }
        std::optional<BusSocketAddress> socket;
        for (const QByteArray& pair : alternative.mid(colon + 1).split(',')) {
            const qsizetype equals = pair.indexOf('=');
            const QByteArray key = pair.left(equals);
            if (key == "path" || key == "abstract") {
                socket = BusSocketAddress{unescaped(pair.mid(equals + 1)), key == "abstract"};
            }
        }
        // unix:dir=, tmpdir= and runtime= are for servers; a client cannot use them.
        if (!socket) {
            return std::nullopt;
        }
        sockets.append(*socket);
    }
    return sockets;
}

std::optional<bool> busAnswers(const QByteArray& address, std::chrono::milliseconds timeout) {
    const std::optional<QList<BusSocketAddress>> sockets = busSocketAddresses(address);
    if (!sockets) {
        return std::nullopt;
    }
    // Like the bus library: the first socket that takes the connection is the bus.
    for (const BusSocketAddress& socket : *sockets) {
        const SocketAnswer answer = socketAnswers(socket, timeout);
        if (answer != SocketAnswer::NotConnected) {
            return answer == SocketAnswer::Answered;
        }
    }
    return false;
}

} // namespace mivo
