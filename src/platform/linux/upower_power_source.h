#pragma once

#include "platform/power_source.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QList>
#include <QVariantMap>
#include <optional>

namespace mivo {

class BusNameOwner;
class BusPropertyMirror;

/// The power supply from UPower (on battery or not, and the first system battery among its
/// devices) and power-profiles-daemon (the "power-saver" profile is low power mode, under its
/// older or newer bus name), all mirrored from the system bus and kept current by their
/// PropertiesChanged and DeviceAdded/DeviceRemoved signals.
class UPowerPowerSource final : public PowerSource {
    Q_OBJECT
public:
    /// Starts without a bus, `unknown`, until `attachSystemBus`.
    explicit UPowerPowerSource(QObject* parent = nullptr);
    ~UPowerPowerSource() override;

    /// Starts following the services on `bus` (once; a later call is ignored).
    void attachSystemBus(QDBusConnection bus);

    PowerState state() const override { return m_state; }
    QCoro::Task<bool> reachPowerSupply() override;

    /// The state that UPower's manager, its devices (in its order) and power-profiles-daemon
    /// give; an empty map stands for a service that did not answer.
    static PowerState stateFrom(const QVariantMap& manager, const QList<QVariantMap>& devices,
                                const QVariantMap& profiles);

signals:
    /// Every mirror has been read (or its service is gone) since the last change of devices.
    void settled();

private slots:
    void onDeviceAdded(const QDBusObjectPath& path);
    void onDeviceRemoved(const QDBusObjectPath& path);

private:
    void enumerateDevices();
    void addDevice(const QString& path);
    bool isSettled() const;
    void update();

    std::optional<QDBusConnection> m_bus;
    BusNameOwner* m_upower = nullptr;
    BusPropertyMirror* m_manager = nullptr;
    QList<BusPropertyMirror*> m_devices;
    QList<BusPropertyMirror*> m_profiles;
    bool m_devicesListed = false;
    quint64 m_enumerations = 0;
    PowerState m_state;
};

} // namespace mivo
