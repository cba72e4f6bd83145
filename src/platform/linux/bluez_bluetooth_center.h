#pragma once

#include "platform/bluetooth_center.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QHash>
#include <QVariantMap>
#include <optional>

class QDBusMessage;

namespace mivo {

class BusNameOwner;

/// Bluetooth devices from BlueZ on the system bus: its object manager's device objects
/// (org.bluez.Device1), read once at start and kept current from InterfacesAdded,
/// InterfacesRemoved and the devices' PropertiesChanged (taken only from BlueZ itself).
class BluezBluetoothCenter final : public BluetoothCenter, protected QDBusContext {
    Q_OBJECT
public:
    explicit BluezBluetoothCenter(QObject* parent = nullptr);
    ~BluezBluetoothCenter() override;

    /// Until called, the center cannot start.
    void attachSystemBus(QDBusConnection bus);

    QCoro::Task<bool> start() override;
    void stop() override;
    QList<BluetoothDevice> pairedDevices() const override;

    /// A device from its Device1 properties: the alias, else the name.
    static BluetoothDevice deviceFrom(const QVariantMap& properties);

private slots:
    void onInterfacesAdded(const QDBusMessage& message);
    void onInterfacesRemoved(const QDBusMessage& message);
    void onPropertiesChanged(const QDBusMessage& message);

private:
    bool fromBluez(const QDBusMessage& message) const;

    std::optional<QDBusConnection> m_bus;
    BusNameOwner* m_owner = nullptr;
    bool m_started = false;
    quint64 m_starts = 0;
    /// Device1 properties by object path, while started.
    QHash<QString, QVariantMap> m_devices;
};

} // namespace mivo
