#include "platform/display_server_sync.h"

#include "platform/linux/xcb_reply.h"

#include <QGuiApplication>
#include <QWindow>
#include <QtConcurrent>
#include <QtGui/qguiapplication_platform.h>
#include <chrono>
#include <poll.h>
#include <qcoro/qcorofuture.h>
#include <vector>
#include <xcb/xcb.h>

namespace mivo {
namespace {

/// How long a window manager may take to take a hidden window's frame down.
constexpr std::chrono::milliseconds withdrawalBound{500};

/// Whether nothing of `window`'s frame shows any more: the window is back on the root (or
/// gone), or the frame that holds it is no longer viewable. Asks to be told of the frame's and
/// the window's changes first, so that no change between the question and the wait is missed.
bool frameIsDown(xcb_connection_t* connection, xcb_window_t window) {
    const XcbReply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
    if (!tree || tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE) {
        return true;
    }
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, tree->parent, XCB_CW_EVENT_MASK, &mask);
    xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &mask);
    const XcbReply<xcb_get_window_attributes_reply_t> frame(xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, tree->parent), nullptr));
    return !frame || frame->map_state != XCB_MAP_STATE_VIEWABLE;
}

/// Waits on a connection of its own until every window's frame is down, or the bound passes.
void awaitFramesDown(const std::vector<xcb_window_t>& windows) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const auto deadline = std::chrono::steady_clock::now() + withdrawalBound;
    if (xcb_connection_has_error(connection) == 0) {
        for (const xcb_window_t window : windows) {
            while (!frameIsDown(connection, window)) {
                const auto left =
                    std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
                if (left.count() <= 0) {
                    break;
                }
                // Any notice on the frame or the window (unmapped, reparented, destroyed) asks
                // the question again.
                bool noticed = false;
                while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
                    std::free(event);
                    noticed = true;
                }
                if (!noticed) {
                    pollfd socket{xcb_get_file_descriptor(connection), POLLIN, 0};
                    ::poll(&socket, 1, int(left.count()));
                }
                if (xcb_connection_has_error(connection) != 0) {
                    break;
                }
            }
        }
    }
    xcb_disconnect(connection);
}

} // namespace

QCoro::Task<void> displayServerCaughtUp() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (connection == nullptr) {
        co_return;
    }
    std::vector<xcb_window_t> hidden;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->handle() != nullptr && !window->isVisible()) {
            hidden.push_back(xcb_window_t(window->winId()));
        }
    }
    // xcb is thread-safe: the reply is awaited on a worker while Qt keeps reading events. The
    // request goes out behind everything Qt has queued, so its answer means those are done;
    // the window manager takes the frames down only after it has seen the windows unmapped.
    QFuture<void> done = QtConcurrent::run(
        [connection](const std::vector<xcb_window_t>& windows) {
            XcbReply<xcb_get_input_focus_reply_t>(
                xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
            if (!windows.empty()) {
                awaitFramesDown(windows);
            }
        },
        std::move(hidden));
    co_await done;
}

} // namespace mivo
