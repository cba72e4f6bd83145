#pragma once

#include "platform/network_monitor.h"

#include <QDBusConnection>
#include <QHash>
#include <QList>
#include <QSet>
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
    /// "wifi", "ethernet" or "other".
    QString interfaceType = QStringLiteral("other");
};

/// The network from NetworkManager on the system bus while it owns its name (its state,
/// devices, active connections, VPNs and access points, all mirrored and kept current by
/// PropertiesChanged; a device is connected when activated); without it, from the kernel's
/// interfaces, re-read on every rtnetlink link or address event (connected with an address
/// beyond loopback and the link; Wi-Fi when /sys/class/net says wireless).
class LinuxNetworkMonitor final : public NetworkMonitor {
    Q_OBJECT
public:
    explicit LinuxNetworkMonitor(QObject* parent = nullptr);
    ~LinuxNetworkMonitor() override;

    /// Starts following NetworkManager on `bus` (once; a later call is ignored).
    void attachSystemBus(QDBusConnection bus);

    NetworkState state() const override { return m_state; }
    std::optional<QList<NetworkInterfaceSnapshot>> interfaceSnapshots() const override { return m_snapshots; }
    /// Changes whenever the interfaces turn from the kernel's list to NetworkManager, back, or
    /// to another NetworkManager (a restart).
    quint64 interfaceSource() const override { return m_source; }

    /// The state the kernel's interfaces give: connected with an address on any interface but
    /// loopback; a VPN when a WireGuard interface has one. No Wi-Fi name from here.
    static NetworkState stateFromInterfaces(const QList<InterfaceAddresses>& interfaces);
    /// The connected interfaces among the kernel's, sorted by name.
    static QList<NetworkInterfaceSnapshot>
    snapshotsFromInterfaces(const QList<InterfaceAddresses>& interfaces);

private:
    void readInterfaces();
    void followObjects();
    void syncMirrors(QHash<QString, BusPropertyMirror*>& mirrors, const QSet<QString>& wanted,
                     const QString& interface);
    void update();
    std::optional<NetworkState> stateFromNetworkManager() const;
    std::optional<QList<NetworkInterfaceSnapshot>> snapshotsFromNetworkManager() const;

    int m_netlinkFd = -1;
    QSocketNotifier* m_netlinkNotifier = nullptr;
    NetworkState m_kernelState;
    std::optional<QList<NetworkInterfaceSnapshot>> m_kernelSnapshots;

    std::optional<QDBusConnection> m_bus;
    BusNameOwner* m_networkManager = nullptr;
    BusPropertyMirror* m_manager = nullptr;
    QHash<QString, BusPropertyMirror*> m_activeConnections;
    QHash<QString, BusPropertyMirror*> m_accessPoints;
    QHash<QString, BusPropertyMirror*> m_devices;
    // The Wi-Fi side of the devices that are Wi-Fi ones, by the same path.
    QHash<QString, BusPropertyMirror*> m_wirelessDevices;

    NetworkState m_state;
    std::optional<QList<NetworkInterfaceSnapshot>> m_snapshots;
    // NetworkManager's unique name while the interfaces come from it; empty for the kernel's.
    QString m_sourceOwner;
    quint64 m_source = 0;
};

} // namespace mivo
