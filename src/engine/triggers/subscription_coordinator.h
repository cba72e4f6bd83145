#pragma once

#include "engine/triggers/rule_trigger_event.h"
#include "engine/triggers/rule_trigger_registry.h"
#include "platform/cancellation_token.h"

#include <QHash>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mivo {

/// Between the trigger registry and the rule runtime: reads every provider's event stream in
/// a task of its own and hands the events to the runtime, passes on a provider's request to be
/// handed its keys again, reports a stream that ends on its own, and passes the runtime's
/// subscription keys to the registry, remembering which components are active.
///
/// Events of one provider reach the handler one at a time, in stream order (the next event is
/// read once the handler returned); events of different providers are handed over
/// concurrently. Reading tasks hold the coordinator weakly: once it is gone they drop what
/// they read and report nothing. Main thread only; the registry must outlive it.
class SubscriptionCoordinator final {
public:
    using EventHandler = std::function<QCoro::Task<void>(RuleTriggerEvent)>;
    using StreamEndedHandler =
        std::function<QCoro::Task<void>(RuleComponentKey, std::optional<RuleTriggerReconcileFailure>)>;

    /// Takes a provider's request to be handed its keys again; the next request of that
    /// provider is read once it returned.
    using UpdateRequestHandler = std::function<QCoro::Task<void>(RuleComponentKey)>;

    SubscriptionCoordinator(RuleTriggerRegistry& triggerRegistry, EventHandler eventHandler,
                            StreamEndedHandler streamEndedHandler,
                            UpdateRequestHandler updateRequestHandler = {});
    ~SubscriptionCoordinator();
    SubscriptionCoordinator(const SubscriptionCoordinator&) = delete;
    SubscriptionCoordinator& operator=(const SubscriptionCoordinator&) = delete;

    /// Attaches to the streams, then has the registry reconcile `keys` and keeps its active
    /// components. Returns the registry's result unchanged; throws CancellationError once
    /// stopped (without calling the registry) and whatever the registry throws.
    QCoro::Task<RuleTriggerReconcileResult> reconcile(RuleTriggerSubscriptionKeySet keys,
                                                      CancellationToken token = {});

    /// The same for the providers of `componentKeys` alone (`keys` holds no key of another
    /// component): the active components change only among those.
    QCoro::Task<RuleTriggerReconcileResult> reconcileComponents(QSet<RuleComponentKey> componentKeys,
                                                                RuleTriggerSubscriptionKeySet keys,
                                                                CancellationToken token = {});

    /// Starts one reading task per registered provider, and one for its update requests, once.
    void attachProviderStreams();

    /// A reading task's stream finished on its own: unless something is shutting down, the
    /// provider leaves the active components, the registry records the failure and the
    /// stream-ended handler gets it. Reported once per provider.
    QCoro::Task<void> providerStreamDidEnd(RuleComponentKey componentKey);

    /// Cancels and forgets every reading task; their ends are not reported. The next attach
    /// starts new ones.
    void cancelProviderStreamTasks();

    /// The shutdown step: no more reconciling or reporting, no reading task left, every
    /// provider handed an empty set. For good.
    QCoro::Task<void> stop();

    const QSet<RuleComponentKey>& activeKeys() const { return m_activeKeys; }
    bool isStopping() const { return m_isStopping; }

private:
    static QCoro::Task<void> readStream(std::weak_ptr<RuleTriggerEventStream> stream,
                                        RuleComponentKey componentKey,
                                        std::weak_ptr<SubscriptionCoordinator*> coordinator,
                                        CancellationToken token);
    static QCoro::Task<void> readUpdateRequests(std::weak_ptr<RuleTriggerEventStream> stream,
                                                RuleComponentKey componentKey,
                                                std::weak_ptr<SubscriptionCoordinator*> coordinator,
                                                CancellationToken token);

    RuleTriggerRegistry& m_triggerRegistry;
    EventHandler m_eventHandler;
    StreamEndedHandler m_streamEndedHandler;
    UpdateRequestHandler m_updateRequestHandler;
    /// The cancellation of each provider's reading task.
    QHash<RuleComponentKey, std::shared_ptr<CancellationSource>> m_providerStreamTasks;
    bool m_didAttachProviderStreams = false;
    bool m_isStopping = false;
    QSet<RuleComponentKey> m_activeKeys;
    /// What reading tasks hold weakly; reset when the coordinator goes.
    std::shared_ptr<SubscriptionCoordinator*> m_self;
};

} // namespace mivo
