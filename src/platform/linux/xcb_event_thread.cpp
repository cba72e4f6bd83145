#include "platform/linux/xcb_event_thread.h"

#include <QLoggingCategory>
#include <algorithm>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcXcbThread, "mivo.platform.x11")

namespace mivo {

XcbEventThread::XcbEventThread(Handler& handler)
    : m_handler(handler)
    , m_wakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    m_thread = std::thread([this] { run(); });
}

XcbEventThread::~XcbEventThread() {
    m_stopping = true;
    wake();
    m_thread.join();
    if (m_wakeFd >= 0) {
        ::close(m_wakeFd);
    }
}

void XcbEventThread::wake() const {
    const uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(m_wakeFd, &one, sizeof one);
}

void XcbEventThread::run() {
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    bool connected = xcb_connection_has_error(connection) == 0;
    if (connected) {
        auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
        for (int i = 0; i < screenNumber && screens.rem > 0; ++i) {
            xcb_screen_next(&screens);
        }
        m_handler.started(connection, screens.data->root);
        xcb_flush(connection);
    } else {
        qCWarning(lcXcbThread) << "No X display for a worker connection";
        m_handler.started(nullptr, 0);
    }
    while (!m_stopping) {
        m_handler.turn(connected);
        if (m_stopping) {
            break;
        }
        // A round trip in turn() reads whatever events came before its reply into xcb's queue,
        // and then the socket has nothing left to wake poll() for them.
        if (connected) {
            bool handledQueued = false;
            while (xcb_generic_event_t* event = xcb_poll_for_queued_event(connection)) {
                m_handler.handleEvent(event);
                free(event);
                handledQueued = true;
            }
            if (handledQueued) {
                xcb_flush(connection);
                continue;
            }
        }
        int timeout = -1;
        if (auto deadline = m_handler.deadline()) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
            timeout = static_cast<int>(std::max<long long>(0, left.count()));
        }
        pollfd fds[2] = {{m_wakeFd, POLLIN, 0},
                         {connected ? xcb_get_file_descriptor(connection) : -1, POLLIN, 0}};
        ::poll(fds, 2, timeout);
        if ((fds[0].revents & POLLIN) != 0) {
            uint64_t count = 0;
            [[maybe_unused]] auto read = ::read(m_wakeFd, &count, sizeof count);
        }
        if (connected) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
                m_handler.handleEvent(event);
                free(event);
            }
            xcb_flush(connection);
            if (xcb_connection_has_error(connection) != 0) {
                qCWarning(lcXcbThread) << "Lost a worker's X connection";
                connected = false;
            }
        }
    }
    m_handler.stopping();
    xcb_disconnect(connection);
}

} // namespace mivo
