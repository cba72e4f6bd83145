// Another X client that takes the keyboard, for the keyboard-grab tests. Reads commands, one a
// line, from standard input and answers each on standard output:
//   grab     tries an active keyboard grab: "granted", or "refused" when someone holds it
//   release  lets it go: "released"
// Ends at the end of its input.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

int main() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    char line[64];
    while (std::fgets(line, sizeof line, stdin)) {
        if (std::strncmp(line, "grab", 4) == 0) {
            auto* reply = xcb_grab_keyboard_reply(
                c, xcb_grab_keyboard(c, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                nullptr);
            const bool granted = reply != nullptr && reply->status == XCB_GRAB_STATUS_SUCCESS;
            std::free(reply);
            std::printf(granted ? "granted\n" : "refused\n");
        } else if (std::strncmp(line, "release", 7) == 0) {
            xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
            // A round trip: the server has let go before anyone hears "released".
            free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
            std::printf("released\n");
        }
        std::fflush(stdout);
    }
    xcb_disconnect(c);
    return 0;
}
