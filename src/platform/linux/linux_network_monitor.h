#pragma once

#include "platform/network_monitor.h"

#include <QDBusConnection>
#include <QHash>
#include <QList>
#include <optional>

class QSocketNotifier;

namespace mivo {

class BusNameOwner;
class BusPropertyMirror;

/// One network interface with its addresses, as the kernel lists them.
struct InterfaceAddresses {
    QString name;
    /// Only addresses beyond the link: link-local IPv6 (fe80::/10) is left out.
    int addressCount = 0;
    bool wireGuard = false;
};

/// The network from NetworkManager on the system bus while it runs (its state, active
/// connections, VPNs and the access point of an active Wi-Fi connection, all mirrored and
/// kept current by PropertiesChanged); without it, from the kernel's interfaces, re-read
/// on every rtnetlink link or address event.
class LinuxNetworkMonitor final : public NetworkMonitor {
    Q_OBJECT
public:
    explicit LinuxNetworkMonitor(QObject* parent = nullptr);
    ~LinuxNetworkMonitor() override;

    /// Starts following NetworkManager on `bus` (once; a later call is ignored).
    void attachSystemBus(QDBusConnection bus);

    NetworkState state() const override { return m_state; }

    /// The state the kernel's interfaces give: connected with an address on any interface but
    /// loopback; a VPN when a WireGuard interface has one. No Wi-Fi name from here.
    static NetworkState stateFromInterfaces(const QList<InterfaceAddresses>& interfaces);

private:
    void readInterfaces();
    void followActiveConnections();
    void update();
    std::optional<NetworkState> stateFromNetworkManager() const;

    int m_netlinkFd = -1;
    QSocketNotifier* m_netlinkNotifier = nullptr;
    NetworkState m_kernelState;

    std::optional<QDBusConnection> m_bus;
    BusNameOwner* m_networkManager = nullptr;
    BusPropertyMirror* m_manager = nullptr;
    QHash<QString, BusPropertyMirror*> m_activeConnections;
    QHash<QString, BusPropertyMirror*> m_accessPoints;

    NetworkState m_state;
};

} // namespace mivo
