#pragma once

#include "engine/common_variables/application_window_snapshot.h"

#include <QHash>
#include <QMetaObject>
#include <QMutex>
#include <QObject>
#include <QUuid>
#include <functional>
#include <optional>
#include <set>

namespace mivo {

/// The window that had the focus before the current one. The focused-window monitor writes it
/// whenever the focus moves to another window; readers copy it. Thread-safe.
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

/// Tells subscribers when the focused window changes, is retitled, moves or is resized. It
/// follows the window system's active window (and the workspace, which names its application)
/// only while someone is subscribed. Handlers run on the main thread when the window system
/// reported the change. Main thread.
class FocusedWindowMonitor final : public QObject {
    Q_OBJECT

public:
    enum class EventType { focusChanged, titleChanged, frameChanged };

    struct Event {
        EventType type = EventType::focusChanged;
        /// The focused window now; none when no window of an application has the focus.
        std::optional<ApplicationWindowSnapshot> current;
        /// For `focusChanged`: the window focused before.
        std::optional<ApplicationWindowSnapshot> previous;
        /// For `titleChanged`.
        QString previousTitle;
        /// For `frameChanged`.
        ApplicationWindowFrame previousFrame;
    };
    using Handler = std::function<void(const Event&)>;

    /// `windows`, `workspace` and `history` must outlive the monitor; null services give no
    /// events.
    FocusedWindowMonitor(const WindowSystem* windows, const Workspace* workspace,
                         FocusedWindowHistoryStore& history, QObject* parent = nullptr);
    ~FocusedWindowMonitor() override;

    /// `handler` receives the later events of `types`. Always gives a token.
    QUuid subscribe(std::set<EventType> types, Handler handler);
    /// An unknown token is ignored. The last one stops the observation.
    void unsubscribe(const QUuid& token);

    bool isObserving() const { return !m_connections.isEmpty(); }
    /// The focused window as last seen while observing.
    const std::optional<ApplicationWindowSnapshot>& current() const { return m_current; }

private:
    struct Subscription {
        std::set<EventType> types;
        Handler handler;
    };

    void startObserving();
    void stopObserving();
    void refresh();
    void deliver(const Event& event);

    const WindowSystem* m_windows;
    const Workspace* m_workspace;
    FocusedWindowHistoryStore& m_history;
    QHash<QUuid, Subscription> m_subscriptions;
    QList<QMetaObject::Connection> m_connections;
    std::optional<ApplicationWindowSnapshot> m_current;
};

} // namespace mivo
