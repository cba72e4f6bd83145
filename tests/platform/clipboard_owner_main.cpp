// Owns the X clipboard for the clipboard tests, as another program would.
//   clipboard_owner serve <text>   hands <text> out as UTF8_STRING to anyone who asks
//   clipboard_owner silent         takes the clipboard and never answers a request
//   clipboard_owner silent primary takes PRIMARY (the selection) and never answers
// Prints "owned" once the clipboard is its own, then runs until killed.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    auto* reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    free(reply);
    return result;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: clipboard_owner serve <text> | silent [primary]\n");
        return 2;
    }
    const bool silent = std::strcmp(argv[1], "silent") == 0;
    const std::string text = argc > 2 ? argv[2] : "";
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c) != 0) {
        return 1;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const bool primary = silent && argc > 2 && std::strcmp(argv[2], "primary") == 0;
    const xcb_atom_t clipboard = primary ? xcb_atom_t{XCB_ATOM_PRIMARY} : atom(c, "CLIPBOARD");
    const xcb_atom_t targets = atom(c, "TARGETS");
    const xcb_atom_t utf8 = atom(c, "UTF8_STRING");
    xcb_set_selection_owner(c, window, clipboard, XCB_CURRENT_TIME);
    auto* owner = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard), nullptr);
    if (owner == nullptr || owner->owner != window) {
        return 1;
    }
    free(owner);
    std::printf("owned\n");
    std::fflush(stdout);
    if (silent) {
        // Holds the clipboard and reads nothing: requests pile up unanswered.
        for (;;) {
            pause();
        }
    }
    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
        if ((event->response_type & 0x7f) == XCB_SELECTION_REQUEST) {
            const auto* request = reinterpret_cast<xcb_selection_request_event_t*>(event);
            xcb_selection_notify_event_t reply{};
            reply.response_type = XCB_SELECTION_NOTIFY;
            reply.time = request->time;
            reply.requestor = request->requestor;
            reply.selection = request->selection;
            reply.target = request->target;
            reply.property = XCB_ATOM_NONE;
            if (request->target == targets) {
                const xcb_atom_t offered[] = {targets, utf8};
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, request->property,
                                    XCB_ATOM_ATOM, 32, 2, offered);
                reply.property = request->property;
            } else if (request->target == utf8) {
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, request->property, utf8, 8,
                                    static_cast<uint32_t>(text.size()), text.data());
                reply.property = request->property;
            }
            xcb_send_event(c, 0, request->requestor, 0, reinterpret_cast<const char*>(&reply));
            xcb_flush(c);
        }
        free(event);
    }
    return 0;
}
