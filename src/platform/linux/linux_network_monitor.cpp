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
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcNetwork, "mivo.platform.network")

namespace mivo {

namespace {

const QString kService = QStringLiteral("org.freedesktop.NetworkManager");
const QString kActiveInterface = QStringLiteral("org.freedesktop.NetworkManager.Connection.Active");
const QString kAccessPointInterface = QStringLiteral("org.freedesktop.NetworkManager.AccessPoint");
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
        followActiveConnections();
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

void LinuxNetworkMonitor::readInterfaces() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) {
        qCWarning(lcNetwork) << "Cannot list the network interfaces:" << strerror(errno);
        return;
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
            interfaces.append({name, 0, isWireGuard(entry->ifa_name)});
            it = interfaces.end() - 1;
        }
        ++it->addressCount;
    }
    ::freeifaddrs(list);
    m_kernelState = stateFromInterfaces(interfaces);
    update();
}

void LinuxNetworkMonitor::followActiveConnections() {
    const QList<QString> paths = m_manager->isReady()
                                     ? objectPaths(m_manager->value(QStringLiteral("ActiveConnections")))
                                     : QList<QString>();
    const QSet<QString> wanted(paths.begin(), paths.end());
    for (auto it = m_activeConnections.begin(); it != m_activeConnections.end();) {
        if (!wanted.contains(it.key())) {
            it.value()->deleteLater();
            it = m_activeConnections.erase(it);
        } else {
            ++it;
        }
    }
    for (const QString& path : paths) {
        if (!m_activeConnections.contains(path)) {
            auto* mirror = new BusPropertyMirror(*m_bus, *m_networkManager, path, kActiveInterface, this);
            connect(mirror, &BusPropertyMirror::changed, this, [this] {
                followActiveConnections();
                update();
            });
            m_activeConnections.insert(path, mirror);
        }
    }
    // The access points that active Wi-Fi connections use.
    QSet<QString> accessPoints;
    for (BusPropertyMirror* connection : std::as_const(m_activeConnections)) {
        if (connection->value(QStringLiteral("Type")).toString() == u"802-11-wireless") {
            const QString path = objectPath(connection->value(QStringLiteral("SpecificObject")));
            if (!path.isEmpty() && path != u"/") {
                accessPoints.insert(path);
            }
        }
    }
    for (auto it = m_accessPoints.begin(); it != m_accessPoints.end();) {
        if (!accessPoints.contains(it.key())) {
            it.value()->deleteLater();
            it = m_accessPoints.erase(it);
        } else {
            ++it;
        }
    }
    for (const QString& path : std::as_const(accessPoints)) {
        if (!m_accessPoints.contains(path)) {
            auto* mirror =
                new BusPropertyMirror(*m_bus, *m_networkManager, path, kAccessPointInterface, this);
            connect(mirror, &BusPropertyMirror::changed, this, &LinuxNetworkMonitor::update);
            m_accessPoints.insert(path, mirror);
        }
    }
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
    if (state == m_state) {
        return;
    }
    m_state = state;
    qCDebug(lcNetwork) << "Network connected" << state.connected << "VPN" << state.vpnActive;
    emit changed();
}

} // namespace mivo
