#pragma once

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <xcb/xcb.h>

namespace mivo {

/// A worker thread with an X connection of its own, for services whose X traffic may wait on
/// other clients or the server: nothing of it ever runs on the main thread. The thread
/// connects, then sleeps in poll() until an X event arrives, `wake()` is called or the
/// handler's deadline passes.
class XcbEventThread {
public:
    using Clock = std::chrono::steady_clock;

    /// Runs on the worker thread only.
    class Handler {
    public:
        virtual ~Handler() = default;
        /// The connection is up (`connection` valid) or could not be made (null). Once per thread.
        virtual void started(xcb_connection_t* connection, xcb_window_t root) = 0;
        virtual void handleEvent(xcb_generic_event_t* event) = 0;
        /// After every wake-up, event batch or passed deadline; `connected` is false without
        /// a display or once the connection broke.
        virtual void turn(bool connected) = 0;
        /// When `turn` wants to run next even without events.
        virtual std::optional<Clock::time_point> deadline() const { return std::nullopt; }
        /// The thread is ending: the connection is still open when it was.
        virtual void stopping() {}
    };

    explicit XcbEventThread(Handler& handler);
    /// Stops and joins the thread.
    ~XcbEventThread();
    XcbEventThread(const XcbEventThread&) = delete;
    XcbEventThread& operator=(const XcbEventThread&) = delete;

    /// Makes the thread take a turn soon. Any thread.
    void wake() const;

private:
    void run();

    Handler& m_handler;
    int m_wakeFd = -1;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};

} // namespace mivo
