#include "engine/common_variables/workspace_application_monitor.h"

#include <QPointer>

namespace mivo {

namespace {

std::optional<RunningApplication> applicationOf(const QList<RunningApplication>& applications,
                                                std::optional<qint64> processIdentifier) {
    if (!processIdentifier) {
        return std::nullopt;
    }
    for (const RunningApplication& application : applications) {
        if (application.processIdentifier == *processIdentifier) {
            return application;
        }
    }
    return std::nullopt;
}

bool contains(const QList<RunningApplication>& applications, qint64 processIdentifier) {
    return applicationOf(applications, processIdentifier).has_value();
}

} // namespace

/// The watch for one kind of event: the signal connections and what the workspace showed when
/// the watch last looked, so that a change can be told apart from the state before it.
struct WorkspaceApplicationMonitor::Observer {
    WorkspaceApplicationEvent event;
    QList<QMetaObject::Connection> connections;
    QList<RunningApplication> applications;
    std::optional<RunningApplication> frontmost;

    ~Observer() {
        for (const QMetaObject::Connection& connection : connections) {
            QObject::disconnect(connection);
        }
    }
};

WorkspaceApplicationMonitor::WorkspaceApplicationMonitor(Workspace& workspace, QObject* parent)
    : QObject(parent)
    , m_workspace(workspace) {}

WorkspaceApplicationMonitor::~WorkspaceApplicationMonitor() = default;

QUuid WorkspaceApplicationMonitor::subscribe(WorkspaceApplicationEvent event, Handler handler) {
    const QUuid token = QUuid::createUuid();
    m_subscriptions.insert(token, Subscription{event, std::move(handler)});
    m_order.append(token);
    startObserving(event);
    return token;
}

void WorkspaceApplicationMonitor::removeSubscription(const QUuid& token) {
    const auto found = m_subscriptions.constFind(token);
    if (found == m_subscriptions.constEnd()) {
        return;
    }
    const WorkspaceApplicationEvent event = found->event;
    m_subscriptions.erase(found);
    m_order.removeOne(token);
    for (const Subscription& subscription : std::as_const(m_subscriptions)) {
        if (subscription.event == event) {
            return;
        }
    }
    m_observers.erase(event);
}

void WorkspaceApplicationMonitor::startObserving(WorkspaceApplicationEvent event) {
    if (m_observers.contains(event)) {
        return;
    }
    auto observer = std::make_unique<Observer>();
    observer->event = event;
    observer->applications = m_workspace.runningApplications();
    observer->frontmost = applicationOf(observer->applications, m_workspace.frontmostProcessIdentifier());
    Observer* watched = observer.get();
    const auto changed = [this, watched] {
        handleChange(*watched);
    };
    // An application that comes forward may be listed only with the next list change, so the
    // activation watches follow both signals.
    observer->connections.append(
        connect(&m_workspace, &Workspace::runningApplicationsChanged, this, changed));
    if (event == WorkspaceApplicationEvent::didActivate ||
        event == WorkspaceApplicationEvent::didDeactivate) {
        observer->connections.append(
            connect(&m_workspace, &Workspace::frontmostApplicationChanged, this, changed));
    }
    m_observers.emplace(event, std::move(observer));
}

void WorkspaceApplicationMonitor::handleChange(Observer& observer) {
    const QList<RunningApplication> applications = m_workspace.runningApplications();
    switch (observer.event) {
    case WorkspaceApplicationEvent::didLaunch:
        for (const RunningApplication& application : applications) {
            if (!contains(observer.applications, application.processIdentifier)) {
                post(observer.event, application);
            }
        }
        break;
    case WorkspaceApplicationEvent::didTerminate:
        for (const RunningApplication& application : std::as_const(observer.applications)) {
            if (!contains(applications, application.processIdentifier)) {
                post(observer.event, application);
            }
        }
        break;
    case WorkspaceApplicationEvent::didActivate:
    case WorkspaceApplicationEvent::didDeactivate: {
        const std::optional<qint64> frontmostProcess = m_workspace.frontmostProcessIdentifier();
        const std::optional<RunningApplication> frontmost = applicationOf(applications, frontmostProcess);
        if (frontmostProcess && !frontmost) {
            // Forward but not listed yet: decided once the list shows it.
            break;
        }
        const auto processOf = [](const std::optional<RunningApplication>& application) {
            return application ? std::optional(application->processIdentifier) : std::nullopt;
        };
        if (processOf(frontmost) == processOf(observer.frontmost)) {
            if (frontmost) {
                observer.frontmost = frontmost;
            }
            break;
        }
        if (observer.event == WorkspaceApplicationEvent::didActivate && frontmost) {
            post(observer.event, *frontmost);
        }
        if (observer.event == WorkspaceApplicationEvent::didDeactivate && observer.frontmost) {
            post(observer.event, *observer.frontmost);
        }
        observer.frontmost = frontmost;
        break;
    }
    }
    observer.applications = applications;
}

void WorkspaceApplicationMonitor::post(WorkspaceApplicationEvent event,
                                       const RunningApplication& application) {
    QMetaObject::invokeMethod(
        this,
        [monitor = QPointer(this), event, application] {
            if (monitor) {
                monitor->deliver(event, application);
            }
        },
        Qt::QueuedConnection);
}

void WorkspaceApplicationMonitor::deliver(WorkspaceApplicationEvent event,
                                          const RunningApplication& application) {
    // Handlers may subscribe or leave while they run: call those of this moment, each only
    // while it is still subscribed, in the order they subscribed.
    const QList<QUuid> tokens = m_order;
    for (const QUuid& token : tokens) {
        const auto found = m_subscriptions.constFind(token);
        if (found == m_subscriptions.constEnd() || found->event != event) {
            continue;
        }
        const Handler handler = found->handler;
        handler(application);
    }
}

} // namespace mivo
