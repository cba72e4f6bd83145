// A plain X client for the window tests: an application with the WM_CLASS given on its command
// line and no .desktop file, whose normal windows open, change their title and close when a
// line on standard input asks:
//   open <name> <title>    opens a window; answers "opened <name> <window id>" once it is mapped
//   transient <name> <owner> <title>
//                          opens an untyped window transient for the window <owner> (a dialog);
//                          answered as open is
//   title <name> <title>   sets its _NET_WM_NAME and WM_NAME; answers "titled <name>"
//   close <name>           destroys it; answers "closed <name>"
//   quit                   ends the program (so does the end of its input)
// A window the window manager closes is destroyed and answered "closed <name>" too.
//
// Usage: window_client <class> [--open <name> <title>]
// With --open the client starts with that window, as an application started from a launcher
// does: the end of its input no longer ends it, closing its last window does.

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <poll.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

xcb_connection_t* connection = nullptr;
xcb_window_t root = XCB_WINDOW_NONE;

xcb_atom_t atom(const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t value = reply != nullptr ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return value;
}

void setText(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, const std::string& text) {
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, type, 8, uint32_t(text.size()),
                        text.data());
}

struct Atoms {
    xcb_atom_t utf8 = atom("UTF8_STRING");
    xcb_atom_t netName = atom("_NET_WM_NAME");
    xcb_atom_t pid = atom("_NET_WM_PID");
    xcb_atom_t type = atom("_NET_WM_WINDOW_TYPE");
    xcb_atom_t typeNormal = atom("_NET_WM_WINDOW_TYPE_NORMAL");
    xcb_atom_t protocols = atom("WM_PROTOCOLS");
    xcb_atom_t deleteWindow = atom("WM_DELETE_WINDOW");
};

void answer(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void setTitle(const Atoms& atoms, xcb_window_t window, const std::string& title) {
    setText(window, atoms.netName, atoms.utf8, title);
    setText(window, XCB_ATOM_WM_NAME, atoms.utf8, title);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 && !(argc == 5 && std::strcmp(argv[2], "--open") == 0)) {
        std::fprintf(stderr, "usage: window_client <class> [--open <name> <title>]\n");
        return 2;
    }
    const bool endsWithLastWindow = argc == 5;
    const std::string windowClass = argv[1];
    std::string instance = windowClass;
    for (char& c : instance) {
        c = char(std::tolower(static_cast<unsigned char>(c)));
    }
    connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "window_client: no X display\n");
        return 1;
    }
    root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const Atoms atoms;
    char host[256] = {};
    gethostname(host, sizeof(host) - 1);

    std::map<std::string, xcb_window_t> windows;
    std::map<xcb_window_t, std::string> names;
    std::map<xcb_window_t, bool> announced;
    std::string pending;
    bool running = true;
    bool reading = true;

    const auto openWindow = [&](const std::string& name, const std::string& title, xcb_window_t owner) {
        const xcb_window_t window = xcb_generate_id(connection);
        const uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, root, 100, 100, 400, 300, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
        const std::string classes = instance + '\0' + windowClass + '\0';
        setText(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, classes);
        setText(window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, host);
        const uint32_t pid = uint32_t(getpid());
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atoms.pid, XCB_ATOM_CARDINAL, 32, 1,
                            &pid);
        if (owner == XCB_WINDOW_NONE) {
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atoms.type, XCB_ATOM_ATOM, 32, 1,
                                &atoms.typeNormal);
        } else {
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_TRANSIENT_FOR,
                                XCB_ATOM_WINDOW, 32, 1, &owner);
        }
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atoms.protocols, XCB_ATOM_ATOM, 32, 1,
                            &atoms.deleteWindow);
        // ICCCM hints: the window takes the input focus when given it (flags: InputHint).
        const uint32_t hints[9] = {1, 1, 0, 0, 0, 0, 0, 0, 0};
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS,
                            32, 9, hints);
        setTitle(atoms, window, title);
        windows[name] = window;
        names[window] = name;
        xcb_map_window(connection, window);
    };
    if (endsWithLastWindow) {
        openWindow(argv[3], argv[4], XCB_WINDOW_NONE);
    }

    while (running) {
        xcb_flush(connection);
        pollfd fds[2] = {{reading ? STDIN_FILENO : -1, POLLIN, 0},
                         {xcb_get_file_descriptor(connection), POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            continue;
        }
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            const uint8_t kind = event->response_type & 0x7f;
            if (kind == XCB_MAP_NOTIFY) {
                const auto* notify = reinterpret_cast<xcb_map_notify_event_t*>(event);
                if (names.count(notify->window) != 0 && !announced[notify->window]) {
                    announced[notify->window] = true;
                    answer("opened " + names[notify->window] + " " + std::to_string(notify->window));
                }
            } else if (kind == XCB_CLIENT_MESSAGE) {
                const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                if (message->type == atoms.protocols && message->data.data32[0] == atoms.deleteWindow &&
                    names.count(message->window) != 0) {
                    const std::string name = names[message->window];
                    xcb_destroy_window(connection, message->window);
                    names.erase(message->window);
                    windows.erase(name);
                    answer("closed " + name);
                    running = running && !(endsWithLastWindow && windows.empty());
                }
            }
            std::free(event);
        }
        if (!running) {
            break;
        }
        if (xcb_connection_has_error(connection)) {
            return 1;
        }
        if ((fds[0].revents & (POLLIN | POLLHUP)) == 0) {
            continue;
        }
        char buffer[4096];
        const ssize_t read = ::read(STDIN_FILENO, buffer, sizeof(buffer));
        if (read <= 0) {
            if (endsWithLastWindow) {
                reading = false;
                continue;
            }
            break;
        }
        pending.append(buffer, size_t(read));
        for (std::size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            std::istringstream words(line);
            std::string command;
            std::string name;
            words >> command >> name;
            std::string title;
            std::getline(words >> std::ws, title);
            if (command == "quit") {
                running = false;
                break;
            }
            xcb_window_t owner = XCB_WINDOW_NONE;
            if (command == "transient") {
                std::istringstream rest(title);
                std::string ownerName;
                rest >> ownerName;
                std::getline(rest >> std::ws, title);
                owner = windows.count(ownerName) != 0 ? windows[ownerName] : xcb_window_t{XCB_WINDOW_NONE};
            }
            if ((command == "open" || (command == "transient" && owner != XCB_WINDOW_NONE)) &&
                windows.count(name) == 0) {
                openWindow(name, title, owner);
            } else if (command == "title" && windows.count(name) != 0) {
                setTitle(atoms, windows[name], title);
                answer("titled " + name);
            } else if (command == "close" && windows.count(name) != 0) {
                xcb_destroy_window(connection, windows[name]);
                names.erase(windows[name]);
                windows.erase(name);
                answer("closed " + name);
            } else {
                answer("refused " + line);
            }
        }
    }
    xcb_disconnect(connection);
    return 0;
}
