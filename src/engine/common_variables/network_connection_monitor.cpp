#include "engine/common_variables/network_connection_monitor.h"

#include <QSet>
#include <algorithm>

namespace mivo {

namespace {

using Support = NetworkConnectionTriggerSupport;

QString connectionKey(const NetworkInterfaceSnapshot& snapshot) {
    return snapshot.interfaceName + u'|' + snapshot.interfaceType + u'|' + snapshot.ssid.value_or(QString());
}

QString interfaceKey(const NetworkInterfaceSnapshot& snapshot) {
    return snapshot.interfaceName + u'|' + snapshot.interfaceType;
}

// A reading without the Wi-Fi network says nothing about it: the access point's name may be
// read after the device, or not at all.
bool sameConnection(const NetworkInterfaceSnapshot& a, const NetworkInterfaceSnapshot& b) {
    return interfaceKey(a) == interfaceKey(b) && (!a.ssid || !b.ssid || a.ssid == b.ssid);
}

bool holdsConnection(const QList<NetworkInterfaceSnapshot>& list, const NetworkInterfaceSnapshot& snapshot) {
    return std::any_of(list.begin(), list.end(), [&](const NetworkInterfaceSnapshot& other) {
        return sameConnection(other, snapshot);
    });
}

// First in list order wins a shared key.
QList<NetworkInterfaceSnapshot> unique(const QList<NetworkInterfaceSnapshot>& list) {
    QList<NetworkInterfaceSnapshot> kept;
    QSet<QString> keys;
    for (const auto& snapshot : list) {
        if (!keys.contains(connectionKey(snapshot))) {
            keys.insert(connectionKey(snapshot));
            kept.append(snapshot);
        }
    }
    return kept;
}

} // namespace

QString Support::statusText(ConnectionStatus status) {
    return status == ConnectionStatus::connected ? QStringLiteral("connected")
                                                 : QStringLiteral("disconnected");
}

std::vector<Support::Event> Support::connectionEvents(const QList<NetworkInterfaceSnapshot>& previous,
                                                      const QList<NetworkInterfaceSnapshot>& current) {
    const QList<NetworkInterfaceSnapshot> before = unique(previous);
    const QList<NetworkInterfaceSnapshot> after = unique(current);
    QSet<QString> gainedInterfaces;
    std::vector<Event> events;
    for (const auto& snapshot : after) {
        if (!holdsConnection(before, snapshot)) {
            gainedInterfaces.insert(interfaceKey(snapshot));
            events.push_back({ConnectionStatus::connected, snapshot});
        }
    }
    for (const auto& snapshot : before) {
        if (!holdsConnection(after, snapshot) && !gainedInterfaces.contains(interfaceKey(snapshot))) {
            events.push_back({ConnectionStatus::disconnected, snapshot});
        }
    }
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        if (a.snapshot.interfaceName != b.snapshot.interfaceName) {
            return a.snapshot.interfaceName < b.snapshot.interfaceName;
        }
        return a.status == ConnectionStatus::disconnected && b.status == ConnectionStatus::connected;
    });
    return events;
}

QList<NetworkInterfaceSnapshot> Support::remembered(const QList<NetworkInterfaceSnapshot>& previous,
                                                    const QList<NetworkInterfaceSnapshot>& current) {
    QList<NetworkInterfaceSnapshot> kept = current;
    for (NetworkInterfaceSnapshot& snapshot : kept) {
        if (snapshot.ssid) {
            continue;
        }
        const auto known =
            std::find_if(previous.begin(), previous.end(), [&](const NetworkInterfaceSnapshot& old) {
                return old.ssid && interfaceKey(old) == interfaceKey(snapshot);
            });
        if (known != previous.end()) {
            snapshot.ssid = known->ssid;
            if (!snapshot.bssid) {
                snapshot.bssid = known->bssid;
            }
        }
    }
    return kept;
}

NetworkConnectionMonitor::NetworkConnectionMonitor(NetworkMonitor* network, Clock& clock)
    : m_network(network)
    , m_clock(clock) {}

NetworkConnectionMonitor::~NetworkConnectionMonitor() { stopObserving(); }

std::optional<QUuid> NetworkConnectionMonitor::subscribe(Handler handler) {
    if (m_network == nullptr) {
        return std::nullopt;
    }
    const QUuid token = QUuid::createUuid();
    m_subscriptions.insert(token, std::move(handler));
    if (m_subscriptions.size() == 1) {
        startObserving();
    }
    return token;
}

void NetworkConnectionMonitor::unsubscribe(const QUuid& token) {
    if (m_subscriptions.remove(token) > 0 && m_subscriptions.isEmpty()) {
        stopObserving();
    }
}

void NetworkConnectionMonitor::startObserving() {
    m_lastSnapshots = m_network->interfaceSnapshots();
    m_lastSource = m_network->interfaceSource();
    m_connection = QObject::connect(m_network, &NetworkMonitor::changed, m_network, [this] {
        m_debounce = m_clock.startTimer(kDebounce, [this] { refresh(); });
    });
}

void NetworkConnectionMonitor::stopObserving() {
    m_debounce.stop();
    QObject::disconnect(m_connection);
    m_connection = {};
    m_lastSnapshots.reset();
}

void NetworkConnectionMonitor::refresh() {
    if (m_subscriptions.isEmpty()) {
        return;
    }
    auto current = m_network->interfaceSnapshots();
    // A failed reading is no empty one: nothing is reported and the last good one stays.
    if (!current) {
        return;
    }
    const auto previous = std::exchange(m_lastSnapshots, current);
    const quint64 previousSource = std::exchange(m_lastSource, m_network->interfaceSource());
    // Another source describes the same interfaces its own way: its first reading is no change.
    if (!previous || previousSource != m_lastSource) {
        return;
    }
    m_lastSnapshots = Support::remembered(*previous, *current);
    const std::vector<Support::Event> events = Support::connectionEvents(*previous, *current);
    for (const Support::Event& event : events) {
        // A handler may unsubscribe others.
        const UuidHash<Handler> subscriptions = m_subscriptions;
        for (auto it = subscriptions.cbegin(); it != subscriptions.cend(); ++it) {
            if (m_subscriptions.contains(it.key())) {
                it.value()(event);
            }
        }
    }
}

} // namespace mivo
