#pragma once

#include <chrono>
#include <cstdint>
#include <xcb/xcb.h>

namespace mivo {

/// Follows the releases of keys on one X connection, so that synthetic input can wait for the
/// keys held on the keyboard to come up: XInput 2 raw key releases, which reach this client
/// whoever holds a grab (from XInput 2.1 on). Blocking; for a worker thread. The connection
/// must outlive it.
class XcbHeldKeys final {
public:
    /// Starts following releases. Without XInput 2.1 nothing is followed (`isFollowing`).
    XcbHeldKeys(xcb_connection_t* connection, xcb_window_t root);
    /// Stops following.
    ~XcbHeldKeys();
    XcbHeldKeys(const XcbHeldKeys&) = delete;
    XcbHeldKeys& operator=(const XcbHeldKeys&) = delete;

    bool isFollowing() const { return m_opcode != 0; }

    /// Waits until every key that is down once the requests sent before on the connection were
    /// handled has come up, at most `limit`; whether they did (also when nothing is followed,
    /// as then nothing can be waited for). Keys pressed later are not waited for.
    bool waitUntilUp(std::chrono::milliseconds limit);

private:
    xcb_connection_t* m_connection;
    xcb_window_t m_root;
    uint8_t m_opcode = 0;
};

} // namespace mivo
