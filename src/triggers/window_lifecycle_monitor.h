#pragma once

#include "engine/triggers/rule_trigger_subscription_key.h"
#include "platform/application_windows.h"
#include "platform/clock.h"
#include "platform/workspace.h"
#include "triggers/window_lifecycle_snapshot_reader.h"

#include <QDateTime>
#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QUuid>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace mivo {

class PermissionProbe;
class SessionEvents;
class WorkspaceApplicationMonitor;

/// The one watch of windows being created, closed and minimised, behind the three window
/// lifecycle triggers. It watches every regular application the subscriptions' keys name (all
/// of them for a key without a target or with the any-application target), following launches
/// and terminations. An announcement never makes an event by itself: it asks for a fresh read of
/// the application's standard windows, and the difference from the previous read makes the
/// events. A poll re-reads the applications in turns while closed or minimised windows are
/// wanted, so that nothing is missed without an announcement.
///
/// Windows present when an application is first watched are a silent baseline; so is what
/// changed while the screen was locked. Each application has at most one read running and one
/// merged request waiting behind it; failing reads back off (1, 2, 4 … 30 s). Every wait is on the
/// clock. Handlers run synchronously on the main thread, each event to every subscription that
/// wants its kind, in token order. Main thread.
class WindowLifecycleMonitor final : public QObject {
    Q_OBJECT

public:
    using EventKinds = std::set<WindowLifecycleEventKind>;

    struct Event {
        WindowLifecycleEventKind kind = WindowLifecycleEventKind::created;
        ApplicationWindowSnapshot snapshot;
        QDateTime timestamp;
        /// For created and closed windows, the application's standard windows after the change.
        std::optional<qint64> windowCount;

        friend bool operator==(const Event&, const Event&) = default;
    };
    using Handler = std::function<void(const Event&)>;

    /// Which kinds of change the comparison after a read may report; all false: a silent read
    /// that only brings the stored windows up to date.
    struct RefreshIntent {
        bool emitsCreatedEvents = false;
        bool emitsClosedEvents = false;
        bool emitsMinimizedEvents = false;

        RefreshIntent merged(const RefreshIntent& other) const {
            return {emitsCreatedEvents || other.emitsCreatedEvents,
                    emitsClosedEvents || other.emitsClosedEvents,
                    emitsMinimizedEvents || other.emitsMinimizedEvents};
        }
    };

    /// Every service must outlive the monitor. Null `windows` or `workspace`: nothing is watched.
    /// Null `session`: the screen is never locked. Null `permissions`: windows may always be read.
    struct Services {
        ApplicationWindows* windows = nullptr;
        const Workspace* workspace = nullptr;
        WorkspaceApplicationMonitor* applications = nullptr;
        SessionEvents* session = nullptr;
        Clock* clock = nullptr;
        const PermissionProbe* permissions = nullptr;
    };

    explicit WindowLifecycleMonitor(Services services, QObject* parent = nullptr);
    ~WindowLifecycleMonitor() override;

    /// The first subscription starts the watch.
    void subscribe(const QUuid& token, EventKinds events, RuleTriggerSubscriptionKeySet keys,
                   Handler handler);
    /// Keeps the handler; an unknown token changes nothing.
    void updateSubscription(const QUuid& token, EventKinds events, RuleTriggerSubscriptionKeySet keys);
    /// The last one stops everything; a later first subscription starts from silent baselines.
    void unsubscribe(const QUuid& token);

    /// Called when windows may not be read, so that the permission states are read again.
    void setUntrustedHandler(std::function<void()> handler) { m_untrusted = std::move(handler); }

    bool isObserving() const { return m_observing; }
    bool hasSubscription(const QUuid& token) const { return m_subscriptions.contains(token); }
    std::size_t subscriptionCount() const { return m_subscriptions.size(); }
    /// The watched processes, in ascending order.
    QList<qint64> observedProcesses() const;
    bool isPolling() const { return m_closedDiffTask.isActive(); }

    /// Whether a key names every application (the any-application target).
    static bool isAnyApplicationKey(const RuleTriggerSubscriptionKey& key);

private:
    struct Subscription {
        EventKinds events;
        RuleTriggerSubscriptionKeySet keys;
        Handler handler;
    };
    struct ObservedApplication;
    using Observed = std::shared_ptr<ObservedApplication>;

    bool isTrusted() const;
    void untrusted();
    bool shouldObserve(const RunningApplication& application) const;
    bool hasAnyApplicationSubscription() const;
    bool wantsEvents(WindowLifecycleEventKind kind) const;

    void startObservation();
    void stopAll();
    void observeRunningApplications();
    void startObservingApplication(const RunningApplication& application, bool emitsCreatedEvents);
    void handleApplicationLaunch(const RunningApplication& application, int attempt);
    void stopObservingApplication(qint64 processIdentifier);
    void reconcileObservedApplications();
    void updateObservation(const Observed& application, WindowLifecycleEventKind kind);

    void requestRefresh(const Observed& application, const RefreshIntent& intent);
    void startRead(const Observed& application, const RefreshIntent& intent);
    QCoro::Task<void> runRead(std::weak_ptr<ObservedApplication> application, quint64 requestID,
                              RefreshIntent intent, WindowLifecycleSnapshotReader::Request request);
    void recordSnapshotFailure(ObservedApplication& application);
    void scheduleDeferredRefresh(const Observed& application);
    void applyWindows(ObservedApplication& application,
                      const QMap<QString, WindowLifecycleSnapshotReader::ReadWindow>& windows,
                      const RefreshIntent& intent);
    void registerWindow(ObservedApplication& application,
                        const WindowLifecycleSnapshotReader::ReadWindow& window,
                        ApplicationWindowNotification notification, QSet<QString>& identifiers);
    void handleNotification(qint64 processIdentifier, ApplicationWindowNotification notification);

    void updateClosedDiffTask();
    void scheduleClosedDiff();
    void runClosedDiff();
    QList<Observed> nextClosedDiffBatch();

    void screenLocked();
    void screenUnlocked();
    void deliver(const Event& event);

    Services m_services;
    std::function<void()> m_untrusted;

    std::map<QUuid, Subscription> m_subscriptions;
    /// Launches and terminations (workspace tokens), lock and unlock, and the probe's answers:
    /// all set while observing.
    bool m_observing = false;
    std::vector<QUuid> m_workspaceTokens;
    std::vector<QMetaObject::Connection> m_sessionConnections;
    std::map<qint64, ClockTimer> m_observerRetryTasks;
    ClockTimer m_closedDiffTask;
    int m_closedDiffCursor = 0;
    std::map<qint64, Observed> m_observedApplications;
    bool m_isScreenLocked = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace mivo
