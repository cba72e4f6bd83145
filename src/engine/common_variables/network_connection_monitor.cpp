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

} // namespace

QString Support::statusText(ConnectionStatus status) {
    return status == ConnectionStatus::connected ? QStringLiteral("connected")
                                                 : QStringLiteral("disconnected");
}

std::vector<Support::Event> Support::connectionEvents(const QList<NetworkInterfaceSnapshot>& previous,
                                                      const QList<NetworkInterfaceSnapshot>& current) {
    // First in list order wins a shared key.
    const auto index = [](const QList<NetworkInterfaceSnapshot>& list) {
        QList<NetworkInterfaceSnapshot> unique;
        QSet<QString> keys;
        for (const auto& snapshot : list) {
            if (!keys.contains(connectionKey(snapshot))) {
                keys.insert(connectionKey(snapshot));
                unique.append(snapshot);
            }
        }
        return std::pair(unique, keys);
    };
    const auto [before, beforeKeys] = index(previous);
    const auto [after, afterKeys] = index(current);
    QSet<QString> gainedInterfaces;
    std::vector<Event> events;
    for (const auto& snapshot : after) {
        if (!beforeKeys.contains(connectionKey(snapshot))) {
            gainedInterfaces.insert(interfaceKey(snapshot));
            events.push_back({ConnectionStatus::connected, snapshot});
        }
    }
    for (const auto& snapshot : before) {
        if (!afterKeys.contains(connectionKey(snapshot)) &&
            !gainedInterfaces.contains(interfaceKey(snapshot))) {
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
    if (!previous) {
        return;
    }
    const std::vector<Support::Event> events = Support::connectionEvents(*previous, *current);
    for (const Support::Event& event : events) {
        // A handler may unsubscribe others.
        const QHash<QUuid, Handler> subscriptions = m_subscriptions;
        for (auto it = subscriptions.cbegin(); it != subscriptions.cend(); ++it) {
            if (m_subscriptions.contains(it.key())) {
                it.value()(event);
            }
        }
    }
}

} // namespace mivo
