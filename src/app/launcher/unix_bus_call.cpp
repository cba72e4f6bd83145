#include "app/launcher/unix_bus_call.h"

#include "model/json/hex_digit.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace mivo::unix_bus {

namespace {

using Deadline = std::chrono::steady_clock::time_point;

constexpr unsigned int kHelloSerial = 1;
constexpr unsigned int kCallSerial = 2;
/// Replies and signals the bus sends this connection are small; anything larger is no bus.
constexpr std::uint32_t kLongestMessage = 1u << 20;

enum MessageType : std::uint8_t { methodCall = 1, methodReturn = 2, errorReply = 3 };
enum HeaderField : std::uint8_t {
    pathField = 1,
    interfaceField = 2,
    memberField = 3,
    errorNameField = 4,
    replySerialField = 5,
    destinationField = 6,
    signatureField = 8,
};
constexpr std::uint8_t kNoAutoStart = 0x2;
/// A reply's string arguments a caller reads; later ones are left unread.
constexpr std::size_t kMostReplyTexts = 4;

bool isPlainAddressCharacter(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' ||
           c == '_' || c == '/' || c == '.' || c == '\\' || c == '*';
}

/// An address value with its %XX escapes decoded; none when one is malformed.
std::optional<std::string> unescaped(const std::string& value) {
    std::string plain;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '%') {
            if (!isPlainAddressCharacter(value[i])) {
                return std::nullopt;
            }
            plain += value[i];
            continue;
        }
        const int high = i + 2 < value.size() ? hexDigitValue(value[i + 1]) : -1;
        const int low = i + 2 < value.size() ? hexDigitValue(value[i + 2]) : -1;
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        plain += char(high * 16 + low);
        i += 2;
    }
    return plain;
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) {
            return parts;
        }
        start = end + 1;
    }
}

// Marshalling in little-endian order; offsets count from the message's start, as D-Bus aligns.
void pad(std::string& out, std::size_t alignment) {
    while (out.size() % alignment != 0) {
        out += '\0';
    }
}

void putUint32(std::string& out, std::uint32_t value) {
    pad(out, 4);
    for (int shift = 0; shift < 32; shift += 8) {
        out += char((value >> shift) & 0xffu);
    }
}

void putString(std::string& out, const std::string& text) {
    putUint32(out, std::uint32_t(text.size()));
    out += text;
    out += '\0';
}

void putSignature(std::string& out, const std::string& signature) {
    out += char(signature.size());
    out += signature;
    out += '\0';
}

void putField(std::string& out, HeaderField code, char type, const std::string& value) {
    pad(out, 8);
    out += char(code);
    putSignature(out, std::string(1, type));
    if (type == 'g') {
        putSignature(out, value);
    } else {
        putString(out, value);
    }
}

void putUint32At(std::string& out, std::size_t offset, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out[offset + std::size_t(shift / 8)] = char((value >> shift) & 0xffu);
    }
}

/// A received message, as far as a caller needs it.
struct Message {
    std::uint8_t type = 0;
    std::optional<std::uint32_t> replySerial;
    std::string errorName;
    /// The leading string arguments of the body, in order (an error's first is its message).
    std::vector<std::string> texts;
};

/// Reads a received message's fields (either byte order).
class MessageReader {
public:
    MessageReader(const std::string& bytes, bool littleEndian)
        : m_bytes(bytes)
        , m_littleEndian(littleEndian) {}

    bool align(std::size_t alignment) {
        m_offset = (m_offset + alignment - 1) / alignment * alignment;
        return m_offset <= m_bytes.size();
    }
    std::optional<std::uint8_t> byte() {
        if (m_offset >= m_bytes.size()) {
            return std::nullopt;
        }
        return std::uint8_t(m_bytes[m_offset++]);
    }
    std::optional<std::uint32_t> uint32() {
        if (!align(4) || m_offset + 4 > m_bytes.size()) {
            return std::nullopt;
        }
        std::uint32_t value = 0;
        for (int k = 0; k < 4; ++k) {
            const auto part = std::uint32_t(std::uint8_t(m_bytes[m_offset + std::size_t(k)]));
            value |= m_littleEndian ? part << (8 * k) : part << (8 * (3 - k));
        }
        m_offset += 4;
        return value;
    }
    /// A string (`s`, `o`) or, with `shortLength`, a signature (`g`).
    std::optional<std::string> text(bool shortLength) {
        std::optional<std::uint32_t> length;
        if (shortLength) {
            if (const auto size = byte()) {
                length = *size;
            }
        } else {
            length = uint32();
        }
        if (!length || m_offset + *length + 1 > m_bytes.size() || m_bytes[m_offset + *length] != '\0') {
            return std::nullopt;
        }
        std::string value = m_bytes.substr(m_offset, *length);
        m_offset += *length + 1;
        return value;
    }
    std::size_t offset() const { return m_offset; }
    void seek(std::size_t offset) { m_offset = offset; }

private:
    const std::string& m_bytes;
    bool m_littleEndian;
    std::size_t m_offset = 0;
};

/// The length of the whole message at the start of `bytes` once its fixed header has arrived;
/// 0 when more must come first; none when it is no message.
std::optional<std::size_t> messageLength(const std::string& bytes) {
    if (bytes.size() < 16) {
        return 0;
    }
    if ((bytes[0] != 'l' && bytes[0] != 'B') || bytes[3] != 1) {
        return std::nullopt;
    }
    MessageReader reader(bytes, bytes[0] == 'l');
    reader.seek(4);
    const std::uint32_t bodyLength = *reader.uint32();
    reader.seek(12);
    const std::uint32_t fieldsLength = *reader.uint32();
    if (bodyLength > kLongestMessage || fieldsLength > kLongestMessage) {
        return std::nullopt;
    }
    const std::size_t header = (16 + std::size_t(fieldsLength) + 7) / 8 * 8;
    return header + bodyLength;
}

/// The message that fills `bytes`; none when it is malformed.
std::optional<Message> parseMessage(const std::string& bytes) {
    MessageReader reader(bytes, bytes[0] == 'l');
    Message message;
    message.type = std::uint8_t(bytes[1]);
    reader.seek(12);
    const std::uint32_t fieldsLength = *reader.uint32();
    const std::size_t fieldsEnd = 16 + std::size_t(fieldsLength);
    std::string signature;
    while (reader.align(8) && reader.offset() < fieldsEnd) {
        const std::optional<std::uint8_t> code = reader.byte();
        const std::optional<std::string> type = reader.text(true);
        if (!code || !type || type->size() != 1) {
            return std::nullopt;
        }
        std::optional<std::string> value;
        std::optional<std::uint32_t> number;
        switch ((*type)[0]) {
        case 's':
        case 'o':
            value = reader.text(false);
            break;
        case 'g':
            value = reader.text(true);
            break;
        case 'u':
            number = reader.uint32();
            break;
        case 'y':
            if (const auto small = reader.byte()) {
                number = *small;
            }
            break;
        default:
            return std::nullopt;
        }
        if (!value && !number) {
            return std::nullopt;
        }
        if (*code == replySerialField && number) {
            message.replySerial = *number;
        } else if (*code == errorNameField && value) {
            message.errorName = *value;
        } else if (*code == signatureField && value) {
            signature = *value;
        }
    }
    if (reader.offset() > fieldsEnd + 7) {
        return std::nullopt;
    }
    // The leading string arguments: an error's first is its message, a reply's are its answer.
    reader.seek((fieldsEnd + 7) / 8 * 8);
    for (std::size_t k = 0; k < signature.size() && signature[k] == 's' && k < kMostReplyTexts; ++k) {
        std::optional<std::string> text = reader.text(false);
        if (!text) {
            break;
        }
        message.texts.push_back(std::move(*text));
    }
    return message;
}

int remainingMs(Deadline deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() <= 0 ? 0 : int(left.count()) + 1;
}

/// Waits until `fd` is ready for `events`; false past the deadline or on an error.
bool waitFor(int fd, short events, Deadline deadline) {
    while (true) {
        const int left = remainingMs(deadline);
        if (left == 0) {
            return false;
        }
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, left);
        if (ready > 0) {
            return (entry.revents & (events | POLLHUP | POLLERR)) != 0;
        }
        if (ready < 0 && errno != EINTR) {
            return false;
        }
    }
}

/// A connected socket to one of `sockets`; -1 when none takes the connection.
int connectTo(const std::vector<SocketAddress>& sockets, Deadline deadline) {
    for (const SocketAddress& socket : sockets) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::size_t offset = socket.abstract ? 1 : 0;
        if (socket.name.size() + offset + (socket.abstract ? 0 : 1) > sizeof(address.sun_path)) {
            continue;
        }
        std::memcpy(address.sun_path + offset, socket.name.data(), socket.name.size());
        const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + offset + socket.name.size() +
                                      (socket.abstract ? 0 : 1));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            return -1;
        }
        // A blocking connect waits while the bus's backlog is full (many callers at once), as
        // long as the deadline allows; what follows does not block.
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
            deadline - std::chrono::steady_clock::now());
        timeval bound{};
        bound.tv_sec = std::max<long long>(0, left.count()) / 1000000;
        bound.tv_usec = std::max<long long>(1, left.count() % 1000000);
        if (::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof(bound)) == 0 &&
            ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK) == 0) {
            return fd;
        }
        ::close(fd);
    }
    return -1;
}

bool sendAll(int fd, const std::string& bytes, Deadline deadline) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t written = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (written > 0) {
            sent += std::size_t(written);
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else if (written < 0 && errno == EAGAIN) {
            if (!waitFor(fd, POLLOUT, deadline)) {
                return false;
            }
        } else {
            return false;
        }
    }
    return true;
}

/// Reads what has arrived into `buffer`; false at the deadline, the end of the stream or an error.
bool receiveMore(int fd, std::string& buffer, Deadline deadline) {
    char chunk[4096];
    while (true) {
        const ssize_t got = ::recv(fd, chunk, sizeof(chunk), 0);
        if (got > 0) {
            buffer.append(chunk, std::size_t(got));
            return true;
        }
        if (got == 0) {
            return false;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EAGAIN || !waitFor(fd, POLLIN, deadline)) {
            return false;
        }
    }
}

std::string hexText(const std::string& text) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const char c : text) {
        hex += kDigits[(std::uint8_t(c) >> 4) & 0xfu];
        hex += kDigits[std::uint8_t(c) & 0xfu];
    }
    return hex;
}

/// Closes the socket however the call ends.
struct SocketCloser {
    int fd;
    ~SocketCloser() { ::close(fd); }
};

} // namespace

std::optional<std::vector<SocketAddress>> socketAddresses(const std::string& addresses) {
    std::vector<SocketAddress> sockets;
    for (const std::string& entry : split(addresses, ';')) {
        if (entry.empty()) {
            continue;
        }
        const std::size_t colon = entry.find(':');
        if (colon == std::string::npos || entry.compare(0, colon, "unix") != 0) {
            return std::nullopt;
        }
        std::optional<SocketAddress> socket;
        for (const std::string& pair : split(entry.substr(colon + 1), ',')) {
            const std::size_t equals = pair.find('=');
            if (equals == std::string::npos) {
                return std::nullopt;
            }
            const std::string key = pair.substr(0, equals);
            const std::optional<std::string> value = unescaped(pair.substr(equals + 1));
            if (!value) {
                return std::nullopt;
            }
            if (key == "path" || key == "abstract") {
                if (socket || value->empty()) {
                    return std::nullopt;
                }
                socket = SocketAddress{*value, key == "abstract"};
            } else if (key != "guid") {
                // tmpdir, dir, runtime: a server's keys, or others this client does not know.
                return std::nullopt;
            }
        }
        if (!socket) {
            return std::nullopt;
        }
        sockets.push_back(*socket);
    }
    if (sockets.empty()) {
        return std::nullopt;
    }
    return sockets;
}

std::string methodCallMessage(const MethodCall& call, unsigned int serial) {
    std::string body;
    for (const std::string& argument : call.arguments) {
        putString(body, argument);
    }
    std::string message;
    message += 'l';
    message += char(methodCall);
    message += char(call.autoStart ? 0 : kNoAutoStart);
    message += char(1);
    putUint32(message, std::uint32_t(body.size()));
    putUint32(message, serial);
    putUint32(message, 0); // the fields' length, filled in below
    putField(message, pathField, 'o', call.path);
    if (!call.interface.empty()) {
        putField(message, interfaceField, 's', call.interface);
    }
    putField(message, memberField, 's', call.member);
    putField(message, destinationField, 's', call.destination);
    if (!call.arguments.empty()) {
        putField(message, signatureField, 'g', std::string(call.arguments.size(), 's'));
    }
    putUint32At(message, 12, std::uint32_t(message.size() - 16));
    pad(message, 8);
    return message + body;
}

CallResult call(const std::vector<SocketAddress>& sockets, const MethodCall& call, Deadline deadline) {
    CallResult result;
    const int fd = connectTo(sockets, deadline);
    if (fd < 0) {
        return result;
    }
    const SocketCloser closer{fd};
    // The handshake, the greeting and the call go out at once, as the bus reads what follows
    // BEGIN as messages; a bus that refuses EXTERNAL ignores all of it.
    const std::string user = std::to_string(::getuid());
    std::string out("\0AUTH EXTERNAL ", 15);
    out += hexText(user) + "\r\nBEGIN\r\n";
    out += methodCallMessage(
        {"org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "Hello", {}}, kHelloSerial);
    out += methodCallMessage(call, kCallSerial);
    if (!sendAll(fd, out, deadline)) {
        return result;
    }
    std::string buffer;
    std::size_t lineEnd = std::string::npos;
    while ((lineEnd = buffer.find("\r\n")) == std::string::npos) {
        if (buffer.size() > 512 || !receiveMore(fd, buffer, deadline)) {
            return result;
        }
    }
    if (buffer.compare(0, 3, "OK ") != 0) {
        result.end = buffer.compare(0, 8, "REJECTED") == 0 || buffer.compare(0, 5, "ERROR") == 0
                         ? CallResult::End::authenticationRefused
                         : CallResult::End::notConnected;
        return result;
    }
    buffer.erase(0, lineEnd + 2);
    bool greeted = false;
    while (true) {
        const std::optional<std::size_t> length = messageLength(buffer);
        if (!length) {
            result.end = greeted ? CallResult::End::noAnswer : CallResult::End::notConnected;
            return result;
        }
        if (*length == 0 || buffer.size() < *length) {
            if (!receiveMore(fd, buffer, deadline)) {
                // A connection lost after the call went out leaves the call unanswered.
                result.end = greeted ? CallResult::End::noAnswer : CallResult::End::notConnected;
                return result;
            }
            continue;
        }
        const std::optional<Message> message = parseMessage(buffer.substr(0, *length));
        buffer.erase(0, *length);
        if (!message || !message->replySerial ||
            (message->type != methodReturn && message->type != errorReply)) {
            continue; // a signal (NameAcquired), or nothing of ours
        }
        if (*message->replySerial == kHelloSerial) {
            if (message->type != methodReturn) {
                return result;
            }
            greeted = true;
        } else if (*message->replySerial == kCallSerial) {
            if (message->type == methodReturn) {
                result.end = CallResult::End::replied;
                result.replyTexts = message->texts;
            } else {
                result.end = CallResult::End::error;
                result.errorName = message->errorName;
                result.errorMessage = message->texts.empty() ? std::string() : message->texts.front();
            }
            return result;
        }
    }
}

} // namespace mivo::unix_bus
