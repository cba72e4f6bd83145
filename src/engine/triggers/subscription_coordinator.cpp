#include "engine/triggers/subscription_coordinator.h"

namespace mivo {

SubscriptionCoordinator::SubscriptionCoordinator(RuleTriggerRegistry& triggerRegistry,
                                                 EventHandler eventHandler,
                                                 StreamEndedHandler streamEndedHandler,
                                                 UpdateRequestHandler updateRequestHandler)
    : m_triggerRegistry(triggerRegistry)
    , m_eventHandler(std::move(eventHandler))
    , m_streamEndedHandler(std::move(streamEndedHandler))
    , m_updateRequestHandler(std::move(updateRequestHandler))
    , m_self(std::make_shared<SubscriptionCoordinator*>(this)) {}

SubscriptionCoordinator::~SubscriptionCoordinator() {
    // Reading tasks keep reading (and dropping) until their provider finishes its stream.
    m_self.reset();
}

QCoro::Task<RuleTriggerReconcileResult> SubscriptionCoordinator::reconcile(RuleTriggerSubscriptionKeySet keys,
                                                                           CancellationToken token) {
    if (m_isStopping) {
        throw CancellationError();
    }
    attachProviderStreams();
    RuleTriggerReconcileResult result =
        co_await m_triggerRegistry.reconcile(std::move(keys), std::move(token));
    m_activeKeys = result.activeComponentKeys;
    co_return result;
}

QCoro::Task<RuleTriggerReconcileResult>
SubscriptionCoordinator::reconcileComponents(QSet<RuleComponentKey> componentKeys,
                                             RuleTriggerSubscriptionKeySet keys, CancellationToken token) {
    if (m_isStopping) {
        throw CancellationError();
    }
    attachProviderStreams();
    RuleTriggerReconcileResult result =
        co_await m_triggerRegistry.reconcileComponents(componentKeys, std::move(keys), std::move(token));
    for (const RuleComponentKey& componentKey : componentKeys) {
        if (result.activeComponentKeys.contains(componentKey)) {
            m_activeKeys.insert(componentKey);
        } else {
            m_activeKeys.remove(componentKey);
        }
    }
    co_return result;
}

void SubscriptionCoordinator::attachProviderStreams() {
    if (m_didAttachProviderStreams) {
        return;
    }
    m_didAttachProviderStreams = true;
    for (const auto& provider : m_triggerRegistry.registeredProviders()) {
        const RuleComponentKey componentKey = provider->componentKey();
        auto source = std::make_shared<CancellationSource>();
        m_providerStreamTasks.insert(componentKey, source);
        // Detached: the task ends when its stream finishes or its source is cancelled.
        [[maybe_unused]] auto task =
            readStream(provider->eventStream(), componentKey, m_self, source->token());
        if (m_updateRequestHandler) {
            [[maybe_unused]] auto requests =
                readUpdateRequests(provider->eventStream(), componentKey, m_self, source->token());
        }
    }
}

QCoro::Task<void> SubscriptionCoordinator::readUpdateRequests(
    std::weak_ptr<RuleTriggerEventStream> stream, RuleComponentKey componentKey,
    std::weak_ptr<SubscriptionCoordinator*> coordinator, CancellationToken token) {
    while (true) {
        QCoro::Task<bool> next;
        if (const auto shared = stream.lock()) {
            next = shared->nextUpdateRequest(token);
        } else {
            co_return;
        }
        if (!co_await next) {
            co_return;
        }
        UpdateRequestHandler handler;
        if (const auto self = coordinator.lock(); self && !(*self)->m_isStopping) {
            handler = (*self)->m_updateRequestHandler;
        }
        if (handler) {
            co_await handler(componentKey);
        }
    }
}

QCoro::Task<void> SubscriptionCoordinator::readStream(std::weak_ptr<RuleTriggerEventStream> stream,
                                                      RuleComponentKey componentKey,
                                                      std::weak_ptr<SubscriptionCoordinator*> coordinator,
                                                      CancellationToken token) {
    while (true) {
        // Held only while asking: a waiting reader must not keep its provider's stream alive.
        QCoro::Task<std::optional<RuleTriggerEvent>> next;
        if (const auto shared = stream.lock()) {
            next = shared->next(token);
        } else {
            break;
        }
        auto event = co_await next;
        if (!event) {
            break;
        }
        EventHandler handler;
        if (const auto self = coordinator.lock()) {
            handler = (*self)->m_eventHandler;
        }
        if (handler) {
            co_await handler(std::move(*event));
        }
    }
    if (token.isCancelled()) {
        co_return;
    }
    if (const auto self = coordinator.lock()) {
        co_await (*self)->providerStreamDidEnd(componentKey);
    }
}

QCoro::Task<void> SubscriptionCoordinator::providerStreamDidEnd(RuleComponentKey componentKey) {
    if (m_isStopping || m_triggerRegistry.isShuttingDown()) {
        co_return;
    }
    if (!m_providerStreamTasks.remove(componentKey)) {
        co_return;
    }
    m_activeKeys.remove(componentKey);
    // Nothing of the coordinator is touched after the first suspension: it may be gone.
    const StreamEndedHandler handler = m_streamEndedHandler;
    const auto failure = co_await m_triggerRegistry.recordStreamEnded(componentKey);
    if (handler) {
        co_await handler(componentKey, failure);
    }
}

void SubscriptionCoordinator::cancelProviderStreamTasks() {
    const auto tasks = std::exchange(m_providerStreamTasks, {});
    m_didAttachProviderStreams = false;
    for (const auto& source : tasks) {
        source->cancel();
    }
}

QCoro::Task<void> SubscriptionCoordinator::stop() {
    m_isStopping = true;
    m_activeKeys.clear();
    cancelProviderStreamTasks();
    co_await m_triggerRegistry.clearAllSubscriptions();
}

} // namespace mivo
