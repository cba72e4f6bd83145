#pragma once

// Without Qt: the `mivo` command (src/app/launcher) finds the bus with it too, with the C library
// alone.
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace mivo {

namespace detail {

/// `value` as a D-Bus address value: every byte but [-0-9A-Za-z_/.\*] as %XX.
inline std::string escapedBusAddressValue(const std::string& value) {
    constexpr char kHex[] = "0123456789abcdef";
    std::string escaped;
    for (const char c : value) {
        const bool plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           c == '-' || c == '_' || c == '/' || c == '.' || c == '\\' || c == '*';
        if (plain) {
            escaped += c;
        } else {
            const auto byte = static_cast<unsigned char>(c);
            escaped += '%';
            escaped += kHex[byte >> 4];
            escaped += kHex[byte & 0xfu];
        }
    }
    return escaped;
}

} // namespace detail

/// The session bus's address, one rule for the application, a second start handing over its links
/// and the `mivo` command: $DBUS_SESSION_BUS_ADDRESS when it is set and not empty; else the user's
/// bus at $XDG_RUNTIME_DIR/bus (a desktop whose bus runs per user sets no variable), when that
/// folder is an absolute path and the bus there is a socket of this user, as the D-Bus library
/// itself looks for it; else empty: no session bus is known.
inline std::string sessionBusAddress() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        address != nullptr && *address != '\0') {
        return address;
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || runtime[0] != '/') {
        return {};
    }
    const std::string path = std::string(runtime) + "/bus";
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode) || info.st_uid != ::getuid()) {
        return {};
    }
    return "unix:path=" + detail::escapedBusAddressValue(path);
}

} // namespace mivo
