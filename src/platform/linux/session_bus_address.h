#pragma once

// Without Qt: the `mivo` command (src/app/launcher) finds the bus with it too, with the C library
// alone.
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace mivo {

/// The address that leaves finding the display's bus to the D-Bus library.
inline constexpr char kAutolaunchAddress[] = "autolaunch:";
/// Why `sessionBusAddress` is empty, completing "…: " in a caller's sentence.
inline constexpr char kNoSessionBus[] =
    "there is no session bus (DBUS_SESSION_BUS_ADDRESS is not set, no bus listens at "
    "$XDG_RUNTIME_DIR/bus, and there is no X display to find one for)";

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
/// itself looks for it; else, in a session with an X display, "autolaunch:": the D-Bus library
/// finds the bus started for that display (by dbus-launch, named on the display), or starts one,
/// as it does for Qt's session bus, so that every caller reaches the bus Mivo listens on. Not
/// written here: how a display names its bus is the library's to know. Else empty: no session
/// bus is known (`kNoSessionBus` says so).
inline std::string sessionBusAddress() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        address != nullptr && *address != '\0') {
        return address;
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') {
        const std::string path = std::string(runtime) + "/bus";
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_uid == ::getuid()) {
            return "unix:path=" + detail::escapedBusAddressValue(path);
        }
    }
    if (const char* display = std::getenv("DISPLAY"); display != nullptr && *display != '\0') {
        return kAutolaunchAddress;
    }
    return {};
}

} // namespace mivo
