#include "platform/linux/xscreensaver_idle_time.h"

#include <QLoggingCategory>
#include <QtConcurrent/QtConcurrentRun>
#include <cstdlib>
#include <mutex>
#include <qcoro/qcorofuture.h>
#include <xcb/screensaver.h>
#include <xcb/xcb.h>

Q_LOGGING_CATEGORY(lcIdle, "mivo.platform.idle")

namespace mivo {

struct XScreenSaverIdleTime::Connection {
    std::mutex mutex;
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    bool hasExtension = false;

    ~Connection() {
        if (connection != nullptr) {
            xcb_disconnect(connection);
        }
    }

    // Opens the connection the first time, and again after it broke. Under the mutex.
    bool ensureOpen() {
        if (connection != nullptr && xcb_connection_has_error(connection) == 0) {
            return hasExtension;
        }
        if (connection != nullptr) {
            xcb_disconnect(connection);
            connection = nullptr;
        }
        int screenNumber = 0;
        connection = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(connection) != 0) {
            xcb_disconnect(connection);
            connection = nullptr;
            return false;
        }
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
        for (int i = 0; i < screenNumber && screens.rem > 0; ++i) {
            xcb_screen_next(&screens);
        }
        root = screens.data != nullptr ? screens.data->root : 0;
        const auto* extension = xcb_get_extension_data(connection, &xcb_screensaver_id);
        hasExtension = extension != nullptr && extension->present != 0 && root != 0;
        if (!hasExtension) {
            qCWarning(lcIdle) << "The X server has no MIT-SCREEN-SAVER extension: idle time is unknown";
        }
        return hasExtension;
    }

    std::optional<double> query() {
        std::lock_guard lock(mutex);
        if (!ensureOpen()) {
            return std::nullopt;
        }
        auto* reply = xcb_screensaver_query_info_reply(connection,
                                                       xcb_screensaver_query_info(connection, root), nullptr);
        if (reply == nullptr) {
            return std::nullopt;
        }
        const double seconds = static_cast<double>(reply->ms_since_user_input) / 1000.0;
        std::free(reply);
        return seconds;
    }
};

XScreenSaverIdleTime::XScreenSaverIdleTime()
    : m_connection(std::make_shared<Connection>()) {}

XScreenSaverIdleTime::~XScreenSaverIdleTime() = default;

QCoro::Task<std::optional<double>> XScreenSaverIdleTime::idleSeconds() {
    // The query holds the connection, so a read still running when this object goes is safe.
    auto query = [connection = m_connection] {
        return connection->query();
    };
    auto reading = QtConcurrent::run(std::move(query));
    co_return co_await reading;
}

} // namespace mivo
