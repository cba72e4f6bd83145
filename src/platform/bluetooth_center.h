#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

namespace mivo {

/// One Bluetooth device as the system knows it.
struct BluetoothDevice {
    /// The hardware address ("AA:BB:CC:DD:EE:FF"); may be empty.
    QString address;
    /// The name the user gave it, else the device's own; may be empty.
    QString name;
    bool paired = false;
    bool connected = false;

    friend bool operator==(const BluetoothDevice&, const BluetoothDevice&) = default;
};

/// The Bluetooth devices and their connections. Main thread.
class BluetoothCenter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// Starts following the devices: false when the Bluetooth service cannot be reached.
    /// Bounded; once it is true `pairedDevices` holds what the service reported.
    virtual QCoro::Task<bool> start() = 0;
    /// Stops following them; no signal comes until the next start.
    virtual void stop() = 0;
    /// The paired devices as last seen while started.
    virtual QList<BluetoothDevice> pairedDevices() const = 0;

signals:
    /// A device connected or disconnected while started.
    void deviceConnected(const mivo::BluetoothDevice& device);
    void deviceDisconnected(const mivo::BluetoothDevice& device);
};

} // namespace mivo
