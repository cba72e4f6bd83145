#pragma once

// A benchmark's own connection to the X display, with the few requests the benchmarks make of
// it. Each request waits for its reply: benchmarks call them between timed spans.

#include <QByteArray>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace mivo::bench {

class BenchXcb final {
public:
    BenchXcb()
        : m_connection(xcb_connect(nullptr, nullptr)) {
        if (isConnected()) {
            m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        }
    }
    ~BenchXcb() { xcb_disconnect(m_connection); }
    BenchXcb(const BenchXcb&) = delete;
    BenchXcb& operator=(const BenchXcb&) = delete;

    bool isConnected() const { return xcb_connection_has_error(m_connection) == 0; }
    xcb_connection_t* connection() const { return m_connection; }
    xcb_window_t root() const { return m_root; }

    /// The atom of `name`, made when missing; 0 without an answer.
    xcb_atom_t atom(const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = reply != nullptr ? reply->atom : 0;
        std::free(reply);
        return value;
    }

    /// The first keycode that gives `keysym`; 0 without one.
    xcb_keycode_t keycode(xcb_keysym_t keysym) {
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(m_connection);
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
        const xcb_keycode_t code = codes != nullptr ? codes[0] : 0;
        std::free(codes);
        xcb_key_symbols_free(symbols);
        return code;
    }

    /// The bytes of a window's property (at most 4 KiB); empty without it.
    QByteArray property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, property, type, 0, 1024), nullptr);
        QByteArray value;
        if (reply != nullptr) {
            value = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                               xcb_get_property_value_length(reply));
        }
        std::free(reply);
        return value;
    }

    /// The first 32-bit value of a window's property; none without it.
    std::optional<quint32> cardinal(xcb_window_t window, xcb_atom_t name, xcb_atom_t type) {
        const QByteArray value = property(window, name, type);
        if (value.size() < 4) {
            return std::nullopt;
        }
        quint32 first = 0;
        std::memcpy(&first, value.constData(), sizeof first);
        return first;
    }

    bool isMapped(xcb_window_t window) {
        xcb_get_window_attributes_reply_t* reply = xcb_get_window_attributes_reply(
            m_connection, xcb_get_window_attributes(m_connection, window), nullptr);
        const bool mapped = reply != nullptr && reply->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(reply);
        return mapped;
    }

private:
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
};

} // namespace mivo::bench
