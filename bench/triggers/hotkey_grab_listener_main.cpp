// Grabs Super+F12 on the root window and appends the wall time in nanoseconds to the file
// named by its argument at every press: the least any hotkey tool can take. Prints "ready"
// once the grab is held; exits on SIGTERM.

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: hotkey_grab_listener STAMP_FILE\n");
        return 2;
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) != 0) {
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection);
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, 0xffc9); // F12
    if (codes == nullptr) {
        return 1;
    }
    const xcb_keycode_t f12 = codes[0];
    std::free(codes);
    // Num Lock is Mod2 here; the grab holds with and without the locks.
    const uint16_t locks[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_2 | XCB_MOD_MASK_LOCK};
    for (const uint16_t lock : locks) {
        xcb_generic_error_t* error = xcb_request_check(
            connection, xcb_grab_key_checked(connection, 1, root, XCB_MOD_MASK_4 | lock, f12,
                                             XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        if (error != nullptr) {
            std::fprintf(stderr, "Super+F12 is held by another client\n");
            return 1;
        }
    }
    std::printf("ready\n");
    std::fflush(stdout);
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
        if ((event->response_type & 0x7f) == XCB_KEY_PRESS) {
            timespec now{};
            clock_gettime(CLOCK_REALTIME, &now);
            if (FILE* stamp = std::fopen(argv[1], "a")) {
                std::fprintf(stamp, "%lld%09ld\n", static_cast<long long>(now.tv_sec), now.tv_nsec);
                std::fclose(stamp);
            }
        }
        std::free(event);
    }
    xcb_key_symbols_free(symbols);
    xcb_disconnect(connection);
    return 0;
}
