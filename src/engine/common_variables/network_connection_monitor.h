#pragma once

#include "platform/clock.h"
#include "platform/network_monitor.h"
#include "platform/uuid_key.h"

#include <QHash>
#include <QMetaObject>
#include <QUuid>
#include <functional>
#include <vector>

namespace mivo {

/// What counts as a connection and a disconnection between two readings of the interfaces.
struct NetworkConnectionTriggerSupport {
    enum class ConnectionStatus { connected, disconnected };

    struct Event {
        ConnectionStatus status = ConnectionStatus::connected;
        /// Connected: the interface now; disconnected: as it was last seen.
        NetworkInterfaceSnapshot snapshot;

        friend bool operator==(const Event&, const Event&) = default;
    };

    /// "connected" or "disconnected".
    static QString statusText(ConnectionStatus status);

    /// An interface is the same connection while its name, type and Wi-Fi network stay (its
    /// connection name and access point may change); a reading that does not know the Wi-Fi
    /// network (yet, or any longer) describes the same connection. A new network on the same
    /// interface and type is a connection only. Sorted by interface name, a disconnection
    /// before a connection of the same name.
    static std::vector<Event> connectionEvents(const QList<NetworkInterfaceSnapshot>& previous,
                                               const QList<NetworkInterfaceSnapshot>& current);

    /// What to compare the next reading with: `current`, where it does not know the Wi-Fi
    /// network of a connection `previous` knew, with that network and access point kept, so
    /// that a later move to another network still shows.
    static QList<NetworkInterfaceSnapshot> remembered(const QList<NetworkInterfaceSnapshot>& previous,
                                                      const QList<NetworkInterfaceSnapshot>& current);
};

/// The one watch of the network's connections, shared by the network triggers: from the first
/// subscriber on, every change the network monitor announces is settled for 0.35 s, then the
/// interfaces are read and compared with the last reading, and each connection or
/// disconnection goes to every subscriber. A reading that fails reports nothing and keeps the
/// last good one to compare with. A reading from another source than the last (the monitor
/// turned from the kernel's list to a network service, or back) reports nothing either: it is
/// the new one to compare with. Main thread.
class NetworkConnectionMonitor final {
public:
    static constexpr std::chrono::milliseconds kDebounce{350};

    using Handler = std::function<void(const NetworkConnectionTriggerSupport::Event&)>;

    /// `network` may be null (nothing can be watched); both must outlive this object.
    NetworkConnectionMonitor(NetworkMonitor* network, Clock& clock);
    ~NetworkConnectionMonitor();
    NetworkConnectionMonitor(const NetworkConnectionMonitor&) = delete;
    NetworkConnectionMonitor& operator=(const NetworkConnectionMonitor&) = delete;

    /// A token, or none when there is no network to watch. Later changes only.
    std::optional<QUuid> subscribe(Handler handler);
    /// Unknown tokens are ignored; the last one ends the watch.
    void unsubscribe(const QUuid& token);

    bool isObserving() const { return static_cast<bool>(m_connection); }

private:
    void startObserving();
    void stopObserving();
    void refresh();

    NetworkMonitor* m_network;
    Clock& m_clock;
    UuidHash<Handler> m_subscriptions;
    QMetaObject::Connection m_connection;
    /// None until a reading succeeded.
    std::optional<QList<NetworkInterfaceSnapshot>> m_lastSnapshots;
    quint64 m_lastSource = 0;
    ClockTimer m_debounce;
};

} // namespace mivo
