#include "triggers/window_lifecycle_trigger_provider.h"

#include "model/catalog/trigger_keys.h"
#include "platform/event_loop_turn.h"

namespace mivo {

namespace {

/// The application a window snapshot belongs to, as the targets compare it.
RunningApplication applicationOf(const ApplicationWindowSnapshot& snapshot) {
    RunningApplication application;
    application.processIdentifier = snapshot.processIdentifier;
    if (!snapshot.bundleIdentifier.isEmpty()) {
        application.bundleIdentifier = snapshot.bundleIdentifier;
    }
    application.bundlePath = snapshot.applicationPath;
    if (!snapshot.appName.isEmpty()) {
        application.localizedName = snapshot.appName;
    }
    return application;
}

} // namespace

WindowLifecycleTriggerProvider::WindowLifecycleTriggerProvider(
    EventKind eventKind, std::shared_ptr<WindowLifecycleMonitor> monitor, const Clock& clock)
    : TriggerProviderSkeleton(keyFor(eventKind), clock)
    , m_eventKind(eventKind)
    , m_monitor(std::move(monitor)) {}

WindowLifecycleTriggerProvider::~WindowLifecycleTriggerProvider() {
    *m_alive = false;
    if (m_monitorToken) {
        m_monitor->unsubscribe(*m_monitorToken);
    }
    stopEventConsumer();
}

RuleComponentKey WindowLifecycleTriggerProvider::keyFor(EventKind eventKind) {
    switch (eventKind) {
    case EventKind::created:
        return RuleComponentKey(TriggerKeys::windowCreated);
    case EventKind::closed:
        return RuleComponentKey(TriggerKeys::windowClosed);
    case EventKind::minimized:
        break;
    }
    return RuleComponentKey(TriggerKeys::windowMinimized);
}

std::vector<std::shared_ptr<RuleTriggerProvider>>
WindowLifecycleTriggerProvider::makeAll(std::shared_ptr<WindowLifecycleMonitor> monitor, const Clock& clock) {
    std::vector<std::shared_ptr<RuleTriggerProvider>> providers;
    for (const EventKind kind : {EventKind::created, EventKind::closed, EventKind::minimized}) {
        providers.push_back(std::make_shared<WindowLifecycleTriggerProvider>(kind, monitor, clock));
    }
    return providers;
}

QCoro::Task<void> WindowLifecycleTriggerProvider::update(RuleTriggerSubscriptionKeySet subscriptions) {
    // The skeleton stores the set (its own watch is empty, so this never waits).
    auto storing = TriggerProviderSkeleton::update(std::move(subscriptions));
    co_await storing;
    if (isShutDown()) {
        co_return;
    }
    if (activeSubscriptions().isEmpty()) {
        stopObserving();
        co_return;
    }
    auto starting = startObservingIfNeeded(activeSubscriptions());
    co_await starting;
}

QCoro::Task<void> WindowLifecycleTriggerProvider::shutdown() {
    auto finishing = TriggerProviderSkeleton::shutdown();
    co_await finishing;
    stopObserving();
    stopEventConsumer();
}

QCoro::Task<void>
WindowLifecycleTriggerProvider::startObservingIfNeeded(RuleTriggerSubscriptionKeySet subscriptions) {
    const std::shared_ptr<bool> alive = m_alive;
    const WindowLifecycleMonitor::EventKinds events{m_eventKind};
    for (;;) {
        if (m_monitorToken) {
            m_monitor->updateSubscription(*m_monitorToken, events, subscriptions);
            co_return;
        }
        if (m_isAcquiringToken) {
            co_return;
        }
        startEventConsumer();
        if (!m_monitorEventContinuation) {
            co_return;
        }
        const quint64 generation = m_monitorEventGeneration;
        m_isAcquiringToken = true;
        const std::shared_ptr<MonitorEventChannel> channel = m_monitorEventContinuation;
        // The registration is made on a later turn, as from another thread.
        NextEventLoopTurn turn;
        co_await turn;
        if (!*alive) {
            co_return;
        }
        const QUuid token = QUuid::createUuid();
        m_monitor->subscribe(token, events, subscriptions,
                             [channel](const WindowLifecycleMonitor::Event& event) {
                                 if (channel->consumer) {
                                     channel->consumer(event);
                                 }
                             });
        m_isAcquiringToken = false;
        if (!activeSubscriptions().isEmpty() && m_monitorEventGeneration == generation) {
            m_monitorToken = token;
            if (activeSubscriptions() != subscriptions) {
                m_monitor->updateSubscription(token, events, activeSubscriptions());
            }
            co_return;
        }
        // Stopped, or stopped and started again, while registering: this registration serves
        // no channel any more.
        m_monitor->unsubscribe(token);
        if (activeSubscriptions().isEmpty()) {
            stopEventConsumer();
            co_return;
        }
        subscriptions = activeSubscriptions();
    }
}

void WindowLifecycleTriggerProvider::stopObserving() {
    if (const std::optional<QUuid> token = std::exchange(m_monitorToken, std::nullopt)) {
        m_monitor->unsubscribe(*token);
    }
    stopEventConsumer();
}

void WindowLifecycleTriggerProvider::startEventConsumer() {
    if (m_monitorEventContinuation) {
        return;
    }
    ++m_monitorEventGeneration;
    m_monitorEventContinuation = std::make_shared<MonitorEventChannel>();
    const std::weak_ptr<bool> alive = m_alive;
    m_monitorEventContinuation->consumer = [this, alive](const WindowLifecycleMonitor::Event& event) {
        if (const auto living = alive.lock(); living && *living) {
            emitEvent(event);
        }
    };
}

void WindowLifecycleTriggerProvider::stopEventConsumer() {
    if (const auto channel = std::exchange(m_monitorEventContinuation, nullptr)) {
        ++m_monitorEventGeneration;
        channel->consumer = nullptr;
    }
}

void WindowLifecycleTriggerProvider::emitEvent(const WindowLifecycleMonitor::Event& event) {
    if (event.kind != m_eventKind) {
        return;
    }
    const QString kind = windowLifecycleEventKindName(event.kind);
    RuleLoggerDetails details{
        {QStringLiteral("eventKind"), RuleLoggerLoggedValue::string(kind)},
        {QStringLiteral("eventSource"),
         RuleLoggerLoggedValue::string(QStringLiteral("windowLifecycleMonitor"))},
        {QStringLiteral("processID"), RuleLoggerLoggedValue::integer(event.snapshot.processIdentifier)}};
    if (event.windowCount) {
        details.insert_or_assign(QStringLiteral("windowCount"),
                                 RuleLoggerLoggedValue::integer(*event.windowCount));
    }
    const RunningApplication application = applicationOf(event.snapshot);
    emitOccurrence(
        windowLifecyclePayload(event.snapshot, kind, event.windowCount), details,
        [&application](const RuleTriggerSubscriptionKey& key) {
            return matchesApplicationTarget(key.signature, application);
        },
        event.timestamp);
}

} // namespace mivo
