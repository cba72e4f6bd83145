#include "platform/display_server_sync.h"
#include "platform/linux/xcb_reply.h"
#include "support/task_helpers.h"

#include <QGuiApplication>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

namespace mivo {
namespace {

using namespace std::chrono_literals;

xcb_connection_t* qtConnection() {
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

/// The window the window manager has put `window` in, or none while it sits on the root.
xcb_window_t frameOf(const QWidget& window) {
    xcb_connection_t* connection = qtConnection();
    const XcbReply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, xcb_window_t(window.winId())), nullptr));
    return tree && tree->parent != tree->root ? tree->parent : xcb_window_t(XCB_WINDOW_NONE);
}

bool viewable(xcb_window_t window) {
    xcb_connection_t* connection = qtConnection();
    const XcbReply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr));
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

// A capture right after hiding a window must not find its frame (title bar, border, or the
// window's last pixels inside it) still on the screen: the window manager takes the frame down
// only after it has seen the window unmapped, a moment after our own requests are done.
TEST(DisplayServerSyncSystemTest, AHiddenWindowsFrameIsDownOnceCaughtUp) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        GTEST_SKIP() << "no X display";
    }
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        QWidget window;
        window.setWindowTitle(QStringLiteral("Framed"));
        window.setGeometry(200, 150, 300, 200);
        window.show();
        xcb_window_t frame = XCB_WINDOW_NONE;
        ASSERT_TRUE(test::detail::spinUntil(
            [&] {
                frame = frameOf(window);
                return frame != XCB_WINDOW_NONE && viewable(frame);
            },
            15s))
            << "the window manager frames the window";
        window.hide();
        test::runTask(displayServerCaughtUp());
        const xcb_window_t after = frameOf(window);
        EXPECT_TRUE(after == XCB_WINDOW_NONE || !viewable(after)) << "the frame is still on the screen";
    }
}

} // namespace
} // namespace mivo
