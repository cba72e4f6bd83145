#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <cstdint>
#include <optional>

namespace mivo::browser_extension {

/// What Mivo, its native-messaging host and its browser extension say to each other.
///
/// The browser starts the host and speaks to it on its standard input and output; the host
/// connects to Mivo's socket and relays every message unchanged both ways. A message is its
/// length in bytes (32 bits, little-endian) and that many bytes of UTF-8 JSON, an object. Both
/// the host and Mivo refuse, by ending the connection, a message longer than kMaximumMessageBytes
/// or one that is not a JSON object.
///
/// The host's first message to Mivo is {"type": "host", "origin": the extension's origin,
/// "browserProcess": the browser's process id}; the extension's first is {"type": "hello",
/// "browser": "Google Chrome" or "Chromium", "version"}. Mivo then sends {"type": "request",
/// "id", "operation", and the request's values}; the extension answers each with {"type":
/// "reply", "id", "ok": true, "values": [texts]} or {"type": "reply", "id", "ok": false,
/// "errorNumber", "errorMessage"}.
inline constexpr std::uint32_t kMaximumMessageBytes = 1024 * 1024;

/// The host's name, as the browsers look it up in their NativeMessagingHosts folders.
inline constexpr const char* kHostName = "app.mivo.browser_bridge";
/// The extension's id, fixed by the public key in its manifest.
inline constexpr const char* kExtensionID = "nejbkccnehclfoeefgfpgkjiankghgpm";
/// The socket's file name inside Mivo's runtime folder ($XDG_RUNTIME_DIR/Mivo).
inline constexpr const char* kSocketName = "browser-bridge.socket";

/// The four bytes that announce a message of `length` bytes.
inline QByteArray lengthPrefix(std::uint32_t length) {
    QByteArray prefix(4, '\0');
    for (int at = 0; at < 4; ++at) {
        prefix[at] = char((length >> (8 * at)) & 0xffu);
    }
    return prefix;
}

inline std::uint32_t readLengthPrefix(const char* bytes) {
    std::uint32_t length = 0;
    for (int at = 0; at < 4; ++at) {
        length |= std::uint32_t(static_cast<unsigned char>(bytes[at])) << (8 * at);
    }
    return length;
}

/// The object a message holds; none when it is not a JSON object.
inline std::optional<QJsonObject> parseMessage(const QByteArray& body) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    return document.object();
}

} // namespace mivo::browser_extension
