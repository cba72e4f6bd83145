#pragma once

#include <QObject>
#include <QString>
#include <optional>

namespace mivo {

/// The machine's network connection as a whole.
struct NetworkState {
    /// Some interface other than loopback has an address beyond the link.
    bool connected = false;
    /// The network name (SSID) of the first connected Wi-Fi; none without Wi-Fi, or when the
    /// name is empty or cannot be known.
    std::optional<QString> wifiNetworkName;
    /// A VPN or WireGuard connection is active.
    bool vpnActive = false;

    friend bool operator==(const NetworkState&, const NetworkState&) = default;
};

/// The network state, kept current from the system's events. Main thread.
class NetworkMonitor : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual NetworkState state() const = 0;

signals:
    /// The state changed; `state()` gives the new one. Main thread.
    void changed();
};

} // namespace mivo
