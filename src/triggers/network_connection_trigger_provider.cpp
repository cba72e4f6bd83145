#include "triggers/network_connection_trigger_provider.h"

#include "engine/triggers/rule_trigger_reconcile_failure.h"
#include "model/catalog/trigger_keys.h"

namespace mivo {

NetworkConnectionTriggerProvider::NetworkConnectionTriggerProvider(NetworkConnectionMonitor& monitor,
                                                                   EventType eventType, const Clock& clock)
    : TriggerProviderSkeleton(eventType == EventType::connected ? connectedKey() : disconnectedKey(), clock)
    , m_monitor(monitor)
    , m_eventType(eventType) {}

const RuleComponentKey& NetworkConnectionTriggerProvider::connectedKey() {
    static const RuleComponentKey key(TriggerKeys::systemNetworkConnected);
    return key;
}

const RuleComponentKey& NetworkConnectionTriggerProvider::disconnectedKey() {
    static const RuleComponentKey key(TriggerKeys::systemNetworkDisconnected);
    return key;
}

RuleComponentValue::Dictionary
NetworkConnectionTriggerProvider::payloadValues(const NetworkConnectionTriggerSupport::Event& event) {
    RuleComponentValue::Dictionary payload{
        {QStringLiteral("connectionStatus"),
         RuleComponentValue::string(NetworkConnectionTriggerSupport::statusText(event.status))},
        {QStringLiteral("interfaceType"), RuleComponentValue::string(event.snapshot.interfaceType)},
        {QStringLiteral("interfaceName"), RuleComponentValue::string(event.snapshot.interfaceName)},
        {QStringLiteral("serviceName"), RuleComponentValue::string(event.snapshot.serviceName)},
    };
    if (event.snapshot.ssid && !event.snapshot.ssid->isEmpty()) {
        payload.emplace(QStringLiteral("ssid"), RuleComponentValue::string(*event.snapshot.ssid));
    }
    if (event.snapshot.bssid && !event.snapshot.bssid->isEmpty()) {
        payload.emplace(QStringLiteral("bssid"), RuleComponentValue::string(*event.snapshot.bssid));
    }
    return payload;
}

QCoro::Task<TriggerObservation> NetworkConnectionTriggerProvider::startObserving() {
    // The watch ends before the provider, so `this` stays valid in the handler.
    const auto token = m_monitor.subscribe([this](const NetworkConnectionTriggerSupport::Event& event) {
        if (event.status == m_eventType) {
            emitOccurrence(payloadValues(event));
        }
    });
    if (!token) {
        throw RuleTriggerReconcileFailure(componentKey(), QStringLiteral("network_monitor_start_failed"),
                                          QStringLiteral("The network monitor could not be started."));
    }
    co_return TriggerObservation([monitor = &m_monitor, token = *token] { monitor->unsubscribe(token); });
}

} // namespace mivo
