#include "engine/common_variables/focused_window_monitor.h"

#include "engine/common_variables/window_title_resolver.h"
#include "engine/common_variables/workspace_application_monitor.h"
#include "platform/permission_probe.h"

namespace mivo {

FocusedWindowMonitor::FocusedWindowMonitor(const WindowSystem* windows, const Workspace* workspace,
                                           WorkspaceApplicationMonitor& applications,
                                           FocusedWindowHistoryStore& history,
                                           const PermissionProbe* permissions, QObject* parent)
    : QObject(parent)
    , m_windows(windows)
    , m_workspace(workspace)
    , m_applications(applications)
    , m_history(history)
    , m_permissions(permissions) {}

FocusedWindowMonitor::~FocusedWindowMonitor() {
    if (m_workspaceToken) {
        m_applications.removeSubscription(*m_workspaceToken);
    }
    tearDownObserver();
}

QUuid FocusedWindowMonitor::subscribe(std::set<EventType> types, Handler handler) {
    const QUuid token = QUuid::createUuid();
    for (const EventType type : types) {
        ++m_eventCounts[type];
    }
    m_subscriptions.insert(token, Subscription{std::move(types), std::move(handler)});
    if (m_subscriptions.size() == 1) {
        startMonitoring();
    } else {
        updateWindowNotifications();
    }
    return token;
}

void FocusedWindowMonitor::unsubscribe(const QUuid& token) {
    const auto found = m_subscriptions.constFind(token);
    if (found == m_subscriptions.constEnd()) {
        return;
    }
    const std::set<EventType> types = found->types;
    m_subscriptions.erase(found);
    for (const EventType type : types) {
        const auto count = m_eventCounts.find(type);
        if (count != m_eventCounts.end() && --count->second < 1) {
            m_eventCounts.erase(count);
        }
    }
    if (m_subscriptions.isEmpty()) {
        stopMonitoring();
    } else {
        updateWindowNotifications();
    }
}

bool FocusedWindowMonitor::isTrusted() const {
    return m_permissions == nullptr ||
           m_permissions->status(ProbedPermission::Accessibility) == ProbedStatus::Allowed;
}

void FocusedWindowMonitor::startMonitoring() {
    if (m_workspaceToken || m_windows == nullptr || m_workspace == nullptr) {
        return;
    }
    const std::optional<qint64> frontmost = m_workspace->frontmostProcessIdentifier();
    std::optional<RunningApplication> application =
        frontmost ? runningApplication(*m_workspace, *frontmost) : std::nullopt;
    observeApplication(application ? application : activeWindowApplication());
    m_activeConnection = connect(m_windows, &WindowSystem::activeWindowChanged, this,
                                 &FocusedWindowMonitor::activeWindowChanged);
    m_workspaceToken = m_applications.subscribe(
        WorkspaceApplicationEvent::didActivate, [this](const RunningApplication& application) {
            // Activations arrive a turn late: one overtaken by another application coming
            // forward meanwhile would take the focus back to a window that no longer has it.
            if (m_workspace->frontmostProcessIdentifier() == application.processIdentifier) {
                observeApplication(application);
            }
        });
}

void FocusedWindowMonitor::stopMonitoring() {
    if (m_workspaceToken) {
        m_applications.removeSubscription(*m_workspaceToken);
        m_workspaceToken.reset();
    }
    disconnect(m_activeConnection);
    m_activeConnection = {};
    tearDownObserver();
    m_runningApp.reset();
    m_current.reset();
    m_history.setPreviousSnapshot(std::nullopt);
}

void FocusedWindowMonitor::observeApplication(const std::optional<RunningApplication>& application) {
    if (!application || !isTrusted()) {
        tearDownObserver();
        m_runningApp = application;
        m_current.reset();
        m_history.setPreviousSnapshot(std::nullopt);
        return;
    }
    const bool sameProcess =
        m_runningApp && m_observer && m_runningApp->processIdentifier == application->processIdentifier;
    if (!sameProcess) {
        tearDownObserver();
        m_observer = true;
    }
    m_runningApp = application;
    refresh(RefreshKind::focus);
}

std::optional<RunningApplication> FocusedWindowMonitor::activeWindowApplication() const {
    const std::optional<quint64> active = m_windows->activeWindow();
    if (!active) {
        return std::nullopt;
    }
    for (const DesktopWindow& window : m_windows->windows()) {
        if (window.id == *active) {
            return window.processIdentifier > 0 ? runningApplication(*m_workspace, window.processIdentifier)
                                                : std::nullopt;
        }
    }
    return std::nullopt;
}

void FocusedWindowMonitor::activeWindowChanged() {
    // The active window names the frontmost application before the workspace's activation
    // arrives (a turn later): follow its application at once, so that a switch between
    // applications is one focus change, read while both windows are known.
    const std::optional<RunningApplication> application = activeWindowApplication();
    if (application && isTrusted() &&
        (!m_runningApp || m_runningApp->processIdentifier != application->processIdentifier)) {
        observeApplication(application);
        return;
    }
    if (m_observer) {
        refresh(RefreshKind::focus);
    }
}

void FocusedWindowMonitor::tearDownObserver() {
    m_observer = false;
    m_observedWindowIdentifier.reset();
    updateWindowNotifications();
}

void FocusedWindowMonitor::updateWindowNotifications() {
    const bool following = m_observer && m_observedWindowIdentifier;
    const auto wanted = [&](EventType type) {
        return following && m_eventCounts.contains(type);
    };
    m_windowFollow = WindowFollow{wanted(EventType::titleChanged), wanted(EventType::frameChanged)};
    const bool connected = static_cast<bool>(m_windowConnection);
    if ((m_windowFollow.titles || m_windowFollow.frames) == connected) {
        return;
    }
    if (connected) {
        disconnect(m_windowConnection);
        m_windowConnection = {};
    } else {
        m_windowConnection =
            connect(m_windows, &WindowSystem::windowsChanged, this, &FocusedWindowMonitor::windowsChanged);
    }
}

void FocusedWindowMonitor::windowsChanged() {
    // The list announces every window's change at once: one read serves the title and the frame,
    // so that neither check stores what the other has yet to compare.
    refresh(RefreshKind::window);
}

void FocusedWindowMonitor::refresh(RefreshKind kind) {
    const std::optional<ApplicationWindowSnapshot> previous = m_current;
    const std::optional<ApplicationWindowSnapshot> found = readFocusedWindow(kind);
    if (!found) {
        if (kind == RefreshKind::focus && m_observer) {
            m_current.reset();
            m_observedWindowIdentifier.reset();
            updateWindowNotifications();
        }
        return;
    }
    m_current = found;
    if (m_observedWindowIdentifier != found->windowIdentifier) {
        m_observedWindowIdentifier = found->windowIdentifier;
        updateWindowNotifications();
    }
    if (!previous) {
        return;
    }
    if (previous->windowIdentifier != found->windowIdentifier) {
        // Whichever notification saw it first, another window means the focus moved.
        emitFocusChange(previous, *found);
        return;
    }
    if (kind != RefreshKind::window) {
        return;
    }
    if (m_windowFollow.titles && previous->windowTitle != found->windowTitle) {
        deliver(Event{EventType::titleChanged, found, {}, previous->windowTitle, {}});
    }
    if (m_windowFollow.frames && previous->frame != found->frame) {
        deliver(Event{EventType::frameChanged, found, {}, {}, previous->frame});
    }
}

std::optional<ApplicationWindowSnapshot> FocusedWindowMonitor::readFocusedWindow(RefreshKind kind) {
    if (!isTrusted()) {
        tearDownObserver();
        m_current.reset();
        if (m_untrusted) {
            m_untrusted();
        }
        return std::nullopt;
    }
    if (!m_runningApp || !m_observer) {
        return std::nullopt;
    }
    std::optional<ApplicationWindowSnapshot> snapshot =
        ApplicationWindowSnapshot::focusedWindow(*m_windows, *m_runningApp);
    if (!snapshot) {
        return std::nullopt;
    }
    snapshot->isMinimized = false;
    if (kind == RefreshKind::window && !m_windowFollow.titles) {
        // Moves come in quick succession: the title is the one already known.
        if (m_current && m_current->windowIdentifier == snapshot->windowIdentifier) {
            snapshot->windowTitle = m_current->windowTitle;
        }
        return snapshot;
    }
    // The capture title names the active window only, which may not be the followed one yet.
    if (m_windows->activeWindow() &&
        QString::number(*m_windows->activeWindow()) == snapshot->windowIdentifier) {
        const std::optional<QString> resolved =
            WindowTitleResolver::resolveFocusedWindowTitle(*m_windows, *m_workspace, m_permissions);
        if (resolved && !resolved->isEmpty()) {
            snapshot->windowTitle = *resolved;
        }
    }
    return snapshot;
}

void FocusedWindowMonitor::emitFocusChange(const std::optional<ApplicationWindowSnapshot>& previous,
                                           const ApplicationWindowSnapshot& current) {
    if (!previous || previous->windowIdentifier == current.windowIdentifier) {
        return;
    }
    m_history.setPreviousSnapshot(previous);
    deliver(Event{EventType::focusChanged, current, previous, {}, {}});
}

void FocusedWindowMonitor::deliver(const Event& event) {
    // Handlers may subscribe or leave while they run: call those of this moment, each only
    // while it is still subscribed.
    const QList<UuidKey> tokens = m_subscriptions.keys();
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
