#include "platform/linux/xcb_held_keys.h"

#include "platform/linux/xcb_reply.h"

#include <QLoggingCategory>
#include <atomic>
#include <bitset>
#include <poll.h>
#include <xcb/xinput.h>

Q_LOGGING_CATEGORY(lcHeldKeys, "mivo.platform.input")

namespace mivo {

namespace {

/// One XInput event mask with a single word.
struct ReleaseMask {
    xcb_input_event_mask_t head;
    uint32_t mask;
};

/// Says once per process why input cannot wait for held keys.
void warnOnce(const char* why) {
    static std::atomic<bool> warned{false};
    if (!warned.exchange(true)) {
        qCWarning(lcHeldKeys) << why;
    }
}

void selectReleases(xcb_connection_t* connection, xcb_window_t root, uint32_t mask) {
    ReleaseMask masks[] = {{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, mask}};
    xcb_input_xi_select_events(connection, root, 1, &masks[0].head);
}

} // namespace

XcbHeldKeys::XcbHeldKeys(xcb_connection_t* connection, xcb_window_t root)
    : m_connection(connection)
    , m_root(root) {
    const auto* input = xcb_get_extension_data(connection, &xcb_input_id);
    if (input == nullptr || !input->present) {
        warnOnce("The X server has no XInput: input does not wait for held keys");
        return;
    }
    // Before 2.1 raw events go only to the grabbing client while a grab is active, as it is
    // while a hotkey is pressed.
    const XcbReply<xcb_input_xi_query_version_reply_t> version(
        xcb_input_xi_query_version_reply(connection, xcb_input_xi_query_version(connection, 2, 2), nullptr));
    if (!version || version->major_version < 2 ||
        (version->major_version == 2 && version->minor_version < 1)) {
        warnOnce("XInput 2.1 is not supported: input does not wait for held keys");
        return;
    }
    m_opcode = input->major_opcode;
    selectReleases(connection, root, XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE);
}

XcbHeldKeys::~XcbHeldKeys() {
    if (isFollowing()) {
        selectReleases(m_connection, m_root, 0);
        xcb_flush(m_connection);
    }
}

bool XcbHeldKeys::waitUntilUp(std::chrono::milliseconds limit) {
    using Clock = std::chrono::steady_clock;
    const xcb_query_keymap_cookie_t cookie = xcb_query_keymap(m_connection);
    const XcbReply<xcb_query_keymap_reply_t> keymap(xcb_query_keymap_reply(m_connection, cookie, nullptr));
    if (!keymap) {
        return false;
    }
    std::bitset<256> down;
    for (int key = 0; key < 256; ++key) {
        down[key] = (keymap->keys[key / 8] & (1 << (key % 8))) != 0;
    }
    if (down.none() || !isFollowing()) {
        return true;
    }
    const Clock::time_point started = Clock::now();
    const Clock::time_point deadline = started + limit;
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
            // Releases the keymap already showed came before its reply: they carry an earlier
            // sequence number, and a key pressed again since must not count as up.
            if ((event->response_type & 0x7f) == XCB_GE_GENERIC && generic->extension == m_opcode &&
                generic->event_type == XCB_INPUT_RAW_KEY_RELEASE &&
                static_cast<int32_t>(generic->full_sequence - cookie.sequence) >= 0) {
                down.reset(reinterpret_cast<const xcb_input_raw_key_release_event_t*>(event)->detail & 0xff);
            }
            free(event);
        }
        if (down.none()) {
            qCDebug(lcHeldKeys)
                << "Held keys came up after"
                << std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count()
                << "ms";
            return true;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0 || xcb_connection_has_error(m_connection) != 0) {
            qCInfo(lcHeldKeys) << down.count() << "held keys stayed down" << limit.count()
                               << "ms: the input is not sent";
            return false;
        }
        pollfd descriptor{xcb_get_file_descriptor(m_connection), POLLIN, 0};
        ::poll(&descriptor, 1, static_cast<int>(left.count()));
    }
}

} // namespace mivo
