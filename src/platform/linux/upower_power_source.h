#pragma once

#include "platform/power_source.h"

#include <QDBusConnection>
#include <optional>

namespace mivo {

class BusNameOwner;
class BusPropertyMirror;

/// The power supply from UPower (on battery or not, and its display device: the combined
/// battery) and power-profiles-daemon (the "power-saver" profile is low power mode), both
/// mirrored from the system bus and kept current by their PropertiesChanged signals.
class UPowerPowerSource final : public PowerSource {
    Q_OBJECT
public:
    /// Starts without a bus, `unknown`, until `attachSystemBus`.
    explicit UPowerPowerSource(QObject* parent = nullptr);
    ~UPowerPowerSource() override;

    /// Starts following the services on `bus` (once; a later call is ignored).
    void attachSystemBus(QDBusConnection bus);

    PowerState state() const override { return m_state; }

    /// The state that UPower's manager, display device and power-profiles-daemon properties
    /// give; an empty map stands for a service that did not answer.
    static PowerState stateFrom(const QVariantMap& manager, const QVariantMap& displayDevice,
                                const QVariantMap& profiles);

private:
    void update();

    std::optional<QDBusConnection> m_bus;
    BusPropertyMirror* m_manager = nullptr;
    BusPropertyMirror* m_displayDevice = nullptr;
    BusPropertyMirror* m_profiles = nullptr;
    PowerState m_state;
};

} // namespace mivo
