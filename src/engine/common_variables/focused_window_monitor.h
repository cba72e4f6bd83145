#pragma once

#include "engine/common_variables/application_window_snapshot.h"
#include "platform/uuid_key.h"

#include <QHash>
#include <QMetaObject>
#include <QMutex>
#include <QObject>
#include <QUuid>
#include <functional>
#include <map>
#include <optional>
#include <set>

namespace mivo {

class PermissionProbe;
class WorkspaceApplicationMonitor;

/// The window that had the focus before the current one. The focused-window monitor writes it
/// whenever the focus moves to another window and clears it when it stops; readers copy it.
/// Thread-safe.
class FocusedWindowHistoryStore final {
public:
    std::optional<ApplicationWindowSnapshot> previousSnapshot() const {
        const QMutexLocker lock(&m_mutex);
        return m_previous;
    }
    void setPreviousSnapshot(std::optional<ApplicationWindowSnapshot> snapshot) {
        const QMutexLocker lock(&m_mutex);
        m_previous = std::move(snapshot);
    }

private:
    mutable QMutex m_mutex;
    std::optional<ApplicationWindowSnapshot> m_previous;
};

/// Follows the window that has the focus and tells subscribers when another window gets it,
/// when it is retitled, and when it moves or is resized.
///
/// It follows the frontmost application (learnt from the workspace application monitor's
/// activations, and at once from the active window) and, of that application, its focused
/// window: the active window when it is the application's, else its frontmost ordinary window.
/// The active window's changes refresh the focus; the window list's changes the title and the
/// frame, followed only while some subscriber wants that kind. A refresh reads the window afresh and reports
/// only a difference of its own kind, except that a refresh finding another window than the current one
/// reports the focus change first, so that no switch is lost whatever order the notifications come in. The
/// first window found after the monitor starts, or after an application without windows, is no change.
///
/// Handlers run synchronously inside the refresh that found the change, on the main thread.
/// Main thread.
class FocusedWindowMonitor final : public QObject {
    Q_OBJECT

public:
    enum class EventType { focusChanged, titleChanged, frameChanged };

    struct Event {
        EventType type = EventType::focusChanged;
        /// The focused window now.
        std::optional<ApplicationWindowSnapshot> current;
        /// For `focusChanged`: the window focused before; never absent then.
        std::optional<ApplicationWindowSnapshot> previous;
        /// For `titleChanged`.
        QString previousTitle;
        /// For `frameChanged`.
        ApplicationWindowFrame previousFrame;
    };
    using Handler = std::function<void(const Event&)>;

    /// The services must outlive the monitor; null windows or workspace give no events. A null
    /// `permissions` counts as trusted with screen capture.
    FocusedWindowMonitor(const WindowSystem* windows, const Workspace* workspace,
                         WorkspaceApplicationMonitor& applications, FocusedWindowHistoryStore& history,
                         const PermissionProbe* permissions = nullptr, QObject* parent = nullptr);
    ~FocusedWindowMonitor() override;

    /// `handler` receives the later events of `types`. Always gives a token. The first
    /// subscription starts the monitoring.
    QUuid subscribe(std::set<EventType> types, Handler handler);
    /// An unknown token is ignored. The last one stops the monitoring and empties the history.
    void unsubscribe(const QUuid& token);

    /// Called when a refresh finds that windows may not be read (so that the permission states
    /// are read again).
    void setUntrustedHandler(std::function<void()> handler) { m_untrusted = std::move(handler); }

    bool isMonitoring() const { return m_workspaceToken.has_value(); }
    /// Whether title changes of the followed window are being followed.
    bool followsTitles() const { return m_windowFollow.titles; }
    /// Whether moves and resizes of the followed window are being followed.
    bool followsFrames() const { return m_windowFollow.frames; }
    /// The focused window as last seen while monitoring.
    const std::optional<ApplicationWindowSnapshot>& current() const { return m_current; }

private:
    /// A focus refresh follows the active window; a window refresh the followed window's title
    /// and frame, as far as they are wanted.
    enum class RefreshKind { focus, window };

    struct Subscription {
        std::set<EventType> types;
        Handler handler;
    };
    struct WindowFollow {
        bool titles = false;
        bool frames = false;
    };

    bool isTrusted() const;
    void startMonitoring();
    void stopMonitoring();
    void observeApplication(const std::optional<RunningApplication>& application);
    void tearDownObserver();
    std::optional<RunningApplication> activeWindowApplication() const;
    void activeWindowChanged();
    void updateWindowNotifications();
    void windowsChanged();
    void refresh(RefreshKind kind);
    std::optional<ApplicationWindowSnapshot> readFocusedWindow(RefreshKind kind);
    void emitFocusChange(const std::optional<ApplicationWindowSnapshot>& previous,
                         const ApplicationWindowSnapshot& current);
    void deliver(const Event& event);

    const WindowSystem* m_windows;
    const Workspace* m_workspace;
    WorkspaceApplicationMonitor& m_applications;
    FocusedWindowHistoryStore& m_history;
    const PermissionProbe* m_permissions;
    std::function<void()> m_untrusted;

    UuidHash<Subscription> m_subscriptions;
    std::map<EventType, int> m_eventCounts;
    std::optional<QUuid> m_workspaceToken;
    std::optional<RunningApplication> m_runningApp;
    /// Whether the followed application's window is read on focus notifications: set while a
    /// (trusted) application is followed.
    bool m_observer = false;
    QMetaObject::Connection m_activeConnection;
    std::optional<QString> m_observedWindowIdentifier;
    QMetaObject::Connection m_windowConnection;
    WindowFollow m_windowFollow;
    std::optional<ApplicationWindowSnapshot> m_current;
};

} // namespace mivo
