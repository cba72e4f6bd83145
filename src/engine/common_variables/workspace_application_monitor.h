#pragma once

#include "platform/uuid_key.h"
#include "platform/workspace.h"

#include <QHash>
#include <QMetaObject>
#include <QObject>
#include <QUuid>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace mivo {

/// What happened to one application of the workspace.
enum class WorkspaceApplicationEvent { didLaunch, didTerminate, didActivate, didDeactivate };

/// Shares the workspace's application events among any number of subscribers, with one watch
/// on the workspace per kind of event: the first subscriber of a kind starts watching it, the
/// last one to leave stops it. Events that happen while a kind is not watched are never
/// delivered. Handlers run one event-loop turn after the workspace reported the change, each
/// event in its own turn, to the subscribers of that moment in the order they subscribed.
/// Main thread.
class WorkspaceApplicationMonitor final : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<void(const RunningApplication&)>;

    /// `workspace` must outlive the monitor.
    explicit WorkspaceApplicationMonitor(Workspace& workspace, QObject* parent = nullptr);
    ~WorkspaceApplicationMonitor() override;

    /// `handler` is called with the application of every later event of that kind.
    QUuid subscribe(WorkspaceApplicationEvent event, Handler handler);
    /// The handler is not called any more; an unknown token is ignored.
    void removeSubscription(const QUuid& token);

    /// Whether the workspace is being watched for this kind of event.
    bool isObserving(WorkspaceApplicationEvent event) const { return m_observers.contains(event); }

private:
    struct Subscription {
        WorkspaceApplicationEvent event;
        Handler handler;
    };
    struct Observer;

    void startObserving(WorkspaceApplicationEvent event);
    void handleChange(Observer& observer);
    void post(WorkspaceApplicationEvent event, const RunningApplication& application);
    void deliver(WorkspaceApplicationEvent event, const RunningApplication& application);

    Workspace& m_workspace;
    UuidHash<Subscription> m_subscriptions;
    /// The tokens in the order they subscribed: the order handlers are called in.
    QList<QUuid> m_order;
    std::map<WorkspaceApplicationEvent, std::unique_ptr<Observer>> m_observers;
};

} // namespace mivo
