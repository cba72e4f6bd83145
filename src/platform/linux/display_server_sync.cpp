#include "platform/display_server_sync.h"

#include "platform/linux/xcb_reply.h"

#include <QGuiApplication>
#include <QtConcurrent>
#include <QtGui/qguiapplication_platform.h>
#include <qcoro/qcorofuture.h>
#include <xcb/xcb.h>

namespace mivo {

QCoro::Task<void> displayServerCaughtUp() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (connection == nullptr) {
        co_return;
    }
    // xcb is thread-safe: the reply is awaited on a worker while Qt keeps reading events. The
    // request goes out behind everything Qt has queued, so its answer means those are done.
    co_await QtConcurrent::run([connection] {
        XcbReply<xcb_get_input_focus_reply_t>(
            xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    });
}

} // namespace mivo
