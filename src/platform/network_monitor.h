#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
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

/// One connected network interface: one with an address beyond the link.
struct NetworkInterfaceSnapshot {
    /// As the system names it ("wlan0"); never empty.
    QString interfaceName;
    /// "wifi", "ethernet" or "other".
    QString interfaceType;
    /// The name of the connection configured on it; empty when none names it.
    QString serviceName;
    /// Wi-Fi only: the network name and the access point's address; never empty.
    std::optional<QString> ssid;
    std::optional<QString> bssid;

    friend bool operator==(const NetworkInterfaceSnapshot&, const NetworkInterfaceSnapshot&) = default;
};

/// A network name or hardware address as the system gives it: a text trimmed; bytes as UTF-8
/// without surrounding control characters and white space, else six bytes as "xx:xx:xx:xx:xx:xx"
/// in lower case (all zeros count as none). None for anything else or what is left empty.
std::optional<QString> networkTextValue(const QVariant& value);

/// The network state, kept current from the system's events. Main thread.
class NetworkMonitor : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual NetworkState state() const = 0;

    /// The connected interfaces, sorted by name; none when they cannot be read now (the read
    /// failed, or the system's answer is still on its way), which is not the same as none
    /// connected.
    virtual std::optional<QList<NetworkInterfaceSnapshot>> interfaceSnapshots() const = 0;

    /// Which source `interfaceSnapshots()` comes from: a number that changes whenever the monitor
    /// turns to another one (or the same service starts again). Two sources may name, type and
    /// detail one interface differently, so only readings from one source show changes of the
    /// network.
    virtual quint64 interfaceSource() const = 0;

    /// The names of the connected interfaces, in ascending order; empty when unknown.
    QStringList connectedInterfaceNames() const;

signals:
    /// The state or the interfaces changed; `state()` and `interfaceSnapshots()` give the new
    /// ones. Main thread.
    void changed();
};

} // namespace mivo
