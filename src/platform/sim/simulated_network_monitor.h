#pragma once

#include "platform/network_monitor.h"

namespace mivo {

/// A network a test sets. Starts connected over Wi-Fi "Simulated Wi-Fi", no VPN.
class SimulatedNetworkMonitor final : public NetworkMonitor {
    Q_OBJECT
public:
    using NetworkMonitor::NetworkMonitor;

    NetworkState state() const override { return m_state; }

    /// Sets the state and announces it when it differs.
    void setState(const NetworkState& state) {
        if (state == m_state) {
            return;
        }
        m_state = state;
        emit changed();
    }

private:
    NetworkState m_state{true, QStringLiteral("Simulated Wi-Fi"), false};
};

} // namespace mivo
