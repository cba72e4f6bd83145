#include "platform/linux/linux_network_monitor.h"

#include "platform/linux/bus_property_mirror.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QFile>
#include <QLoggingCategory>
#include <QSet>
#include <QSocketNotifier>
#include <arpa/inet.h>
#include <array>
#include <cerrno>
#include <cstring>
#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <netpacket/packet.h>
#include <sys/socket.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcNetwork, "mivo.platform.network")

namespace mivo {

namespace {

const QString kService = QStringLiteral("org.freedesktop.NetworkManager");
const QString kActiveInterface = QStringLiteral("org.freedesktop.NetworkManager.Connection.Active");
const QString kAccessPointInterface = QStringLiteral("org.freedesktop.NetworkManager.AccessPoint");
const QString kDeviceInterface = QStringLiteral("org.freedesktop.NetworkManager.Device");
const QString kWirelessInterface = QStringLiteral("org.freedesktop.NetworkManager.Device.Wireless");
// NM_DEVICE_TYPE_ETHERNET, NM_DEVICE_TYPE_WIFI.
constexpr uint kEthernetDevice = 1;
constexpr uint kWifiDevice = 2;
// NM_DEVICE_STATE_ACTIVATED.
constexpr uint kDeviceActivated = 100;
// NetworkManager's NM_STATE_CONNECTED_LOCAL and above: some connection has an address.
constexpr uint kConnectedLocal = 50;
// NM_ACTIVE_CONNECTION_STATE_ACTIVATED.
constexpr uint kActivated = 2;

QList<QString> objectPaths(const QVariant& value) {
    QList<QString> paths;
    if (value.metaType() == QMetaType::fromType<QDBusArgument>()) {
        const auto argument = value.value<QDBusArgument>();
        QList<QDBusObjectPath> list;
        argument >> list;
        for (const auto& path : list) {
            paths.append(path.path());
        }
    } else if (value.canConvert<QList<QDBusObjectPath>>()) {
        for (const auto& path : value.value<QList<QDBusObjectPath>>()) {
            paths.append(path.path());
        }
    }
    return paths;
}

QString objectPath(const QVariant& value) {
    if (value.canConvert<QDBusObjectPath>()) {
        return value.value<QDBusObjectPath>().path();
    }
    return value.toString();
}

QByteArray bytes(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<QDBusArgument>()) {
        QByteArray data;
        value.value<QDBusArgument>() >> data;
        return data;
    }
    return value.toByteArray();
}

bool isWireGuard(const char* name) {
    QFile uevent(QStringLiteral("/sys/class/net/%1/uevent").arg(QString::fromUtf8(name)));
    return uevent.open(QIODevice::ReadOnly) && uevent.read(4096).contains("DEVTYPE=wireguard");
}

QString kernelInterfaceType(const char* name, int hardwareType) {
    if (QFile::exists(QStringLiteral("/sys/class/net/%1/wireless").arg(QString::fromUtf8(name)))) {
        return QStringLiteral("wifi");
    }
    return hardwareType == ARPHRD_ETHER ? QStringLiteral("ethernet") : QStringLiteral("other");
}

bool isPath(const QString& path) { return !path.isEmpty() && path != u"/"; }

} // namespace

LinuxNetworkMonitor::LinuxNetworkMonitor(QObject* parent)
    : NetworkMonitor(parent) {
    m_netlinkFd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (m_netlinkFd >= 0) {
        sockaddr_nl address{};
        address.nl_family = AF_NETLINK;
        address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR;
        if (::bind(m_netlinkFd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            m_netlinkNotifier = new QSocketNotifier(m_netlinkFd, QSocketNotifier::Read, this);
            connect(m_netlinkNotifier, &QSocketNotifier::activated, this, [this] {
                std::array<char, 8192> buffer{};
                while (::recv(m_netlinkFd, buffer.data(), buffer.size(), 0) > 0) {
                }
                readInterfaces();
            });
        } else {
            qCWarning(lcNetwork) << "Interface changes go unnoticed: cannot bind rtnetlink:"
                                 << strerror(errno);
        }
    }
    readInterfaces();
}

LinuxNetworkMonitor::~LinuxNetworkMonitor() {
    delete m_netlinkNotifier;
    if (m_netlinkFd >= 0) {
        ::close(m_netlinkFd);
    }
}

void LinuxNetworkMonitor::attachSystemBus(QDBusConnection bus) {
    if (m_bus || !bus.isConnected()) {
        return;
    }
    m_bus = std::move(bus);
    m_networkManager = new BusNameOwner(*m_bus, kService, this);
    m_manager = new BusPropertyMirror(*m_bus, *m_networkManager,
                                      QStringLiteral("/org/freedesktop/NetworkManager"), kService, this);
    connect(m_manager, &BusPropertyMirror::changed, this, [this] {
        followObjects();
        update();
    });
    // The source turns with the owner, even when no property has been read (or can be).
    connect(m_networkManager, &BusNameOwner::ownerChanged, this, [this] {
        followObjects();
        update();
    });
}

NetworkState LinuxNetworkMonitor::stateFromInterfaces(const QList<InterfaceAddresses>& interfaces) {
    NetworkState state;
    for (const InterfaceAddresses& interface : interfaces) {
        if (interface.name == u"lo" || interface.addressCount == 0) {
            continue;
        }
        state.connected = true;
        state.vpnActive = state.vpnActive || interface.wireGuard;
    }
    return state;
}

QList<NetworkInterfaceSnapshot>
LinuxNetworkMonitor::snapshotsFromInterfaces(const QList<InterfaceAddresses>& interfaces) {
    QList<NetworkInterfaceSnapshot> snapshots;
    for (const InterfaceAddresses& interface : interfaces) {
        if (interface.name != u"lo" && interface.addressCount > 0) {
            snapshots.append(
                {interface.name, interface.interfaceType, QString(), std::nullopt, std::nullopt});
        }
    }
    std::sort(snapshots.begin(), snapshots.end(),
              [](const auto& a, const auto& b) { return a.interfaceName < b.interfaceName; });
    return snapshots;
}

void LinuxNetworkMonitor::readInterfaces() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) {
        qCWarning(lcNetwork) << "Cannot list the network interfaces:" << strerror(errno);
        // A failed read is no empty one: the interfaces are unknown until the next read.
        m_kernelSnapshots.reset();
        update();
        return;
    }
    // The link-layer entries name each interface's hardware type (sysfs may show another
    // network namespace).
    QHash<QString, int> hardwareTypes;
    for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr != nullptr && entry->ifa_addr->sa_family == AF_PACKET) {
            hardwareTypes.insert(QString::fromUtf8(entry->ifa_name),
                                 reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr)->sll_hatype);
        }
    }
    QList<InterfaceAddresses> interfaces;
    for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || (entry->ifa_flags & IFF_UP) == 0) {
            continue;
        }
        const int family = entry->ifa_addr->sa_family;
        if (family != AF_INET && family != AF_INET6) {
            continue;
        }
        if (family == AF_INET6) {
            const auto* address = reinterpret_cast<const sockaddr_in6*>(entry->ifa_addr);
            if (IN6_IS_ADDR_LINKLOCAL(&address->sin6_addr)) {
                continue;
            }
        }
        const QString name = QString::fromUtf8(entry->ifa_name);
        auto it = std::find_if(interfaces.begin(), interfaces.end(),
                               [&](const InterfaceAddresses& known) { return known.name == name; });
        if (it == interfaces.end()) {
            interfaces.append({name, 0, isWireGuard(entry->ifa_name),
                               kernelInterfaceType(entry->ifa_name, hardwareTypes.value(name, -1))});
            it = interfaces.end() - 1;
        }
        ++it->addressCount;
    }
    ::freeifaddrs(list);
    m_kernelState = stateFromInterfaces(interfaces);
    m_kernelSnapshots = snapshotsFromInterfaces(interfaces);
    update();
}

void LinuxNetworkMonitor::syncMirrors(QHash<QString, BusPropertyMirror*>& mirrors,
                                      const QSet<QString>& wanted, const QString& interface) {
    for (auto it = mirrors.begin(); it != mirrors.end();) {
        if (!wanted.contains(it.key())) {
            it.value()->deleteLater();
            it = mirrors.erase(it);
        } else {
            ++it;
        }
    }
    for (const QString& path : wanted) {
        if (!mirrors.contains(path)) {
            auto* mirror = new BusPropertyMirror(*m_bus, *m_networkManager, path, interface, this);
            connect(mirror, &BusPropertyMirror::changed, this, [this] {
                followObjects();
                update();
            });
            mirrors.insert(path, mirror);
        }
    }
}

void LinuxNetworkMonitor::followObjects() {
    const bool ready = m_manager->isReady();
    const QList<QString> devicePaths =
        ready ? objectPaths(m_manager->value(QStringLiteral("Devices"))) : QList<QString>();
    syncMirrors(m_devices, QSet<QString>(devicePaths.begin(), devicePaths.end()), kDeviceInterface);

    QSet<QString> wireless;
    QSet<QString> activeConnections;
    if (ready) {
        for (const QString& path : objectPaths(m_manager->value(QStringLiteral("ActiveConnections")))) {
            activeConnections.insert(path);
        }
    }
    for (auto it = m_devices.cbegin(); it != m_devices.cend(); ++it) {
        if (it.value()->value(QStringLiteral("DeviceType")).toUInt() == kWifiDevice) {
            wireless.insert(it.key());
        }
        const QString active = objectPath(it.value()->value(QStringLiteral("ActiveConnection")));
        if (isPath(active)) {
            activeConnections.insert(active);
        }
    }
    syncMirrors(m_wirelessDevices, wireless, kWirelessInterface);
    syncMirrors(m_activeConnections, activeConnections, kActiveInterface);

    // The access points that active Wi-Fi connections and Wi-Fi devices use.
    QSet<QString> accessPoints;
    for (BusPropertyMirror* connection : std::as_const(m_activeConnections)) {
        if (connection->value(QStringLiteral("Type")).toString() == u"802-11-wireless") {
            const QString path = objectPath(connection->value(QStringLiteral("SpecificObject")));
            if (isPath(path)) {
                accessPoints.insert(path);
            }
        }
    }
    for (BusPropertyMirror* device : std::as_const(m_wirelessDevices)) {
        const QString path = objectPath(device->value(QStringLiteral("ActiveAccessPoint")));
        if (isPath(path)) {
            accessPoints.insert(path);
        }
    }
    syncMirrors(m_accessPoints, accessPoints, kAccessPointInterface);
}

std::optional<QList<NetworkInterfaceSnapshot>> LinuxNetworkMonitor::snapshotsFromNetworkManager() const {
    if (!m_manager->isReady()) {
        return std::nullopt;
    }
    QList<NetworkInterfaceSnapshot> snapshots;
    for (const QString& path : objectPaths(m_manager->value(QStringLiteral("Devices")))) {
        const BusPropertyMirror* device = m_devices.value(path);
        // Still being read: the interfaces are not known yet.
        if (device == nullptr || !device->isReady()) {
            return std::nullopt;
        }
        const QString name = device->value(QStringLiteral("Interface")).toString();
        if (device->value(QStringLiteral("State")).toUInt() != kDeviceActivated || name.isEmpty()) {
            continue;
        }
        NetworkInterfaceSnapshot snapshot;
        snapshot.interfaceName = name;
        const uint type = device->value(QStringLiteral("DeviceType")).toUInt();
        snapshot.interfaceType = type == kWifiDevice       ? QStringLiteral("wifi")
                                 : type == kEthernetDevice ? QStringLiteral("ethernet")
                                                           : QStringLiteral("other");
        const QString activePath = objectPath(device->value(QStringLiteral("ActiveConnection")));
        if (isPath(activePath)) {
            const BusPropertyMirror* active = m_activeConnections.value(activePath);
            if (active == nullptr || !active->isReady()) {
                return std::nullopt;
            }
            snapshot.serviceName = networkTextValue(active->value(QStringLiteral("Id"))).value_or(QString());
        }
        if (type == kWifiDevice) {
            const BusPropertyMirror* wireless = m_wirelessDevices.value(path);
            if (wireless == nullptr || !wireless->isReady()) {
                return std::nullopt;
            }
            const QString apPath = objectPath(wireless->value(QStringLiteral("ActiveAccessPoint")));
            if (isPath(apPath)) {
                const BusPropertyMirror* accessPoint = m_accessPoints.value(apPath);
                if (accessPoint == nullptr || !accessPoint->isReady()) {
                    return std::nullopt;
                }
                snapshot.ssid = networkTextValue(bytes(accessPoint->value(QStringLiteral("Ssid"))));
                snapshot.bssid = networkTextValue(accessPoint->value(QStringLiteral("HwAddress")));
            }
        }
        snapshots.append(snapshot);
    }
    std::sort(snapshots.begin(), snapshots.end(),
              [](const auto& a, const auto& b) { return a.interfaceName < b.interfaceName; });
    return snapshots;
}

std::optional<NetworkState> LinuxNetworkMonitor::stateFromNetworkManager() const {
    if (m_manager == nullptr || !m_manager->isReady()) {
        return std::nullopt;
    }
    NetworkState state;
    state.connected = m_manager->value(QStringLiteral("State")).toUInt() >= kConnectedLocal;
    bool wifiSeen = false;
    // In NetworkManager's order of active connections: the first Wi-Fi decides the name.
    for (const QString& path : objectPaths(m_manager->value(QStringLiteral("ActiveConnections")))) {
        const BusPropertyMirror* connection = m_activeConnections.value(path);
        if (connection == nullptr || !connection->isReady() ||
            connection->value(QStringLiteral("State")).toUInt() != kActivated) {
            continue;
        }
        const QString type = connection->value(QStringLiteral("Type")).toString();
        if (connection->value(QStringLiteral("Vpn")).toBool() || type == u"vpn" || type == u"wireguard") {
            state.vpnActive = true;
        }
        if (type == u"802-11-wireless" && !wifiSeen) {
            wifiSeen = true;
            const BusPropertyMirror* accessPoint =
                m_accessPoints.value(objectPath(connection->value(QStringLiteral("SpecificObject"))));
            if (accessPoint != nullptr && accessPoint->isReady()) {
                const QString ssid = QString::fromUtf8(bytes(accessPoint->value(QStringLiteral("Ssid"))));
                if (!ssid.isEmpty()) {
                    state.wifiNetworkName = ssid;
                }
            }
        }
    }
    return state;
}

void LinuxNetworkMonitor::update() {
    const NetworkState state = stateFromNetworkManager().value_or(m_kernelState);
    // NetworkManager answers while it owns its name, the kernel otherwise.
    const QString owner = m_networkManager != nullptr ? m_networkManager->owner() : QString();
    auto snapshots = !owner.isEmpty() ? snapshotsFromNetworkManager() : m_kernelSnapshots;
    const bool sourceChanged = owner != m_sourceOwner;
    if (sourceChanged) {
        m_sourceOwner = owner;
        ++m_source;
        qCDebug(lcNetwork) << "Interfaces now from" << (owner.isEmpty() ? "the kernel" : "NetworkManager");
    }
    if (!sourceChanged && state == m_state && snapshots == m_snapshots) {
        return;
    }
    m_state = state;
    m_snapshots = std::move(snapshots);
    qCDebug(lcNetwork) << "Network connected" << state.connected << "VPN" << state.vpnActive;
    emit changed();
}

} // namespace mivo
