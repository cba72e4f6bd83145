#include "engine/common_variables/focused_window_monitor.h"

namespace mivo {

FocusedWindowMonitor::FocusedWindowMonitor(const WindowSystem* windows, const Workspace* workspace,
                                           FocusedWindowHistoryStore& history, QObject* parent)
    : QObject(parent)
    , m_windows(windows)
    , m_workspace(workspace)
    , m_history(history) {}

FocusedWindowMonitor::~FocusedWindowMonitor() { stopObserving(); }

QUuid FocusedWindowMonitor::subscribe(std::set<EventType> types, Handler handler) {
    const QUuid token = QUuid::createUuid();
    m_subscriptions.insert(token, Subscription{std::move(types), std::move(handler)});
    if (!isObserving()) {
        startObserving();
    }
    return token;
}

void FocusedWindowMonitor::unsubscribe(const QUuid& token) {
    if (m_subscriptions.remove(token) > 0 && m_subscriptions.isEmpty()) {
        stopObserving();
    }
}

void FocusedWindowMonitor::startObserving() {
    if (m_windows == nullptr || m_workspace == nullptr) {
        return;
    }
    m_current = ApplicationWindowSnapshot::focusedWindow(m_windows, m_workspace);
    // The active window's application may be listed only after the window changes hands, so
    // the application list is followed too.
    m_connections = {
        connect(m_windows, &WindowSystem::activeWindowChanged, this, &FocusedWindowMonitor::refresh),
        connect(m_windows, &WindowSystem::windowsChanged, this, &FocusedWindowMonitor::refresh),
        connect(m_workspace, &Workspace::runningApplicationsChanged, this, &FocusedWindowMonitor::refresh),
    };
}

void FocusedWindowMonitor::stopObserving() {
    for (const QMetaObject::Connection& connection : std::as_const(m_connections)) {
        disconnect(connection);
    }
    m_connections.clear();
    m_current.reset();
}

void FocusedWindowMonitor::refresh() {
    std::optional<ApplicationWindowSnapshot> current =
        ApplicationWindowSnapshot::focusedWindow(m_windows, m_workspace);
    const std::optional<ApplicationWindowSnapshot> previous = std::exchange(m_current, current);
    const auto windowOf = [](const std::optional<ApplicationWindowSnapshot>& snapshot) {
        return snapshot ? std::optional(snapshot->windowIdentifier) : std::nullopt;
    };
    if (windowOf(previous) != windowOf(current)) {
        if (previous) {
            m_history.setPreviousSnapshot(previous);
        }
        deliver(Event{EventType::focusChanged, current, previous, {}, {}});
        return;
    }
    if (!current || !previous) {
        return;
    }
    if (current->windowTitle != previous->windowTitle) {
        deliver(Event{EventType::titleChanged, current, {}, previous->windowTitle, {}});
    }
    if (current->frame != previous->frame) {
        deliver(Event{EventType::frameChanged, current, {}, {}, previous->frame});
    }
}

void FocusedWindowMonitor::deliver(const Event& event) {
    // Handlers may subscribe or leave while they run: call those of this moment, each only
    // while it is still subscribed.
    const QList<QUuid> tokens = m_subscriptions.keys();
    for (const QUuid& token : tokens) {
        const auto found = m_subscriptions.constFind(token);
        if (found == m_subscriptions.constEnd() || !found->types.contains(event.type)) {
            continue;
        }
        const Handler handler = found->handler;
        handler(event);
    }
}

} // namespace mivo
