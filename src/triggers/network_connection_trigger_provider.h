#pragma once

#include "engine/common_variables/network_connection_monitor.h"
#include "triggers/trigger_provider_skeleton.h"

namespace mivo {

/// TriggerKeys::systemNetworkConnected and TriggerKeys::systemNetworkDisconnected: the
/// connections or the disconnections the shared `NetworkConnectionMonitor` finds, for every
/// active key (the triggers have no parameters). A switch to another Wi-Fi network on one
/// interface is a connection only.
class NetworkConnectionTriggerProvider final : public TriggerProviderSkeleton {
public:
    using EventType = NetworkConnectionTriggerSupport::ConnectionStatus;

    NetworkConnectionTriggerProvider(NetworkConnectionMonitor& monitor, EventType eventType,
                                     const Clock& clock);

    static const RuleComponentKey& connectedKey();
    static const RuleComponentKey& disconnectedKey();

    /// "connectionStatus", "interfaceType", "interfaceName", "serviceName", and "ssid" and
    /// "bssid" when known.
    static RuleComponentValue::Dictionary payloadValues(const NetworkConnectionTriggerSupport::Event& event);

protected:
    /// Fails "network_monitor_start_failed" when there is no network to watch.
    QCoro::Task<TriggerObservation> startObserving() override;

private:
    NetworkConnectionMonitor& m_monitor;
    EventType m_eventType;
};

} // namespace mivo
