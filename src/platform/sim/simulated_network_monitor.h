#pragma once

#include "platform/network_monitor.h"

namespace mivo {

/// A network a test sets. Starts connected over Wi-Fi "Simulated Wi-Fi" on wlan0, no VPN.
class SimulatedNetworkMonitor final : public NetworkMonitor {
    Q_OBJECT
public:
    using NetworkMonitor::NetworkMonitor;

    NetworkState state() const override { return m_state; }
    std::optional<QList<NetworkInterfaceSnapshot>> interfaceSnapshots() const override {
        return m_interfaces;
    }

    /// Sets the state and announces it when it differs.
    void setState(const NetworkState& state) {
        if (state == m_state) {
            return;
        }
        m_state = state;
        emit changed();
    }

    quint64 interfaceSource() const override { return m_source; }

    /// Sets the connected interfaces (none: they cannot be read) and announces them.
    void setInterfaces(std::optional<QList<NetworkInterfaceSnapshot>> interfaces) {
        m_interfaces = std::move(interfaces);
        emit changed();
    }

    /// Sets the interfaces as another source describes them, and announces them.
    void switchSource(std::optional<QList<NetworkInterfaceSnapshot>> interfaces) {
        ++m_source;
        setInterfaces(std::move(interfaces));
    }

private:
    quint64 m_source = 0;
    NetworkState m_state{true, QStringLiteral("Simulated Wi-Fi"), false};
    std::optional<QList<NetworkInterfaceSnapshot>> m_interfaces = QList<NetworkInterfaceSnapshot>{
        {QStringLiteral("wlan0"), QStringLiteral("wifi"), QStringLiteral("Simulated Wi-Fi"),
         QStringLiteral("Simulated Wi-Fi"), std::nullopt}};
};

} // namespace mivo
