#pragma once

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <poll.h>
#include <sys/socket.h>

namespace mivo::tesseract_recognition {

/// What the recogniser and its helper process (which holds Tesseract) say to each other over one
/// stream socket, the helper's standard input and output, in this machine's byte order. The
/// recogniser sends a request, the helper answers it, and so on; the helper ends when the
/// recogniser closes its end.
///
/// A request: this header, then `height` rows of `width` pixels, three bytes each (red, green,
/// blue), with no padding.
struct RequestHeader {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

/// An answer: this header, then `lineCount` lines, each its length in bytes (std::uint32_t) and
/// its UTF-8 text. No line when the recognition failed.
struct AnswerHeader {
    /// 0 when the lines were read, else one of the failures below.
    std::int32_t failureCode = 0;
    std::uint32_t lineCount = 0;
};

inline constexpr std::int32_t kNoLanguageInstalled = -1;
inline constexpr std::int32_t kLanguagesNotLoaded = -2;
inline constexpr std::int32_t kNotRecognised = -3;

/// The longest side of an image a request may hold: beyond it an image is no screen or page.
inline constexpr std::uint32_t kLongestSide = 32768;

/// Writes all of `data`; false when the other end has gone (no SIGPIPE) or on another error.
inline bool sendAll(int socket, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t sent = ::send(socket, bytes, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent <= 0) {
            return false;
        }
        bytes += sent;
        size -= std::size_t(sent);
    }
    return true;
}

/// Reads exactly `size` bytes; false at the end of the stream, on an error, or when nothing
/// came for `silence` (negative: no limit).
inline bool receiveAll(int socket, void* data, std::size_t size,
                       std::chrono::milliseconds silence = std::chrono::milliseconds(-1)) {
    auto* bytes = static_cast<char*>(data);
    while (size > 0) {
        pollfd readable{socket, POLLIN, 0};
        const int ready = ::poll(&readable, 1, int(silence.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return false;
        }
        const ssize_t received = ::recv(socket, bytes, size, 0);
        if (received < 0 && errno == EINTR) {
            continue;
        }
        if (received <= 0) {
            return false;
        }
        bytes += received;
        size -= std::size_t(received);
    }
    return true;
}

} // namespace mivo::tesseract_recognition
