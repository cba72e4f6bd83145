#include "platform/linux/upower_power_source.h"

#include "platform/linux/bus_property_mirror.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcPower, "mivo.platform.power")

namespace mivo {

namespace {

const QString kUPowerService = QStringLiteral("org.freedesktop.UPower");
const QString kProfilesService = QStringLiteral("net.hadess.PowerProfiles");
// UPower's device types and states.
constexpr uint kBatteryType = 2;
constexpr uint kChargingState = 1;

} // namespace

UPowerPowerSource::UPowerPowerSource(QObject* parent)
    : PowerSource(parent) {}

UPowerPowerSource::~UPowerPowerSource() = default;

void UPowerPowerSource::attachSystemBus(QDBusConnection bus) {
    if (m_bus || !bus.isConnected()) {
        return;
    }
    m_bus = std::move(bus);
    auto* upower = new BusNameOwner(*m_bus, kUPowerService, this);
    auto* profiles = new BusNameOwner(*m_bus, kProfilesService, this);
    m_manager = new BusPropertyMirror(*m_bus, *upower, QStringLiteral("/org/freedesktop/UPower"),
                                      kUPowerService, this);
    m_displayDevice = new BusPropertyMirror(*m_bus, *upower,
                                            QStringLiteral("/org/freedesktop/UPower/devices/DisplayDevice"),
                                            QStringLiteral("org.freedesktop.UPower.Device"), this);
    m_profiles = new BusPropertyMirror(*m_bus, *profiles, QStringLiteral("/net/hadess/PowerProfiles"),
                                       kProfilesService, this);
    for (auto* mirror : {m_manager, m_displayDevice, m_profiles}) {
        connect(mirror, &BusPropertyMirror::changed, this, &UPowerPowerSource::update);
    }
}

PowerState UPowerPowerSource::stateFrom(const QVariantMap& manager, const QVariantMap& displayDevice,
                                        const QVariantMap& profiles) {
    PowerState state;
    if (const QVariant onBattery = manager.value(QStringLiteral("OnBattery")); onBattery.isValid()) {
        state.source = onBattery.toBool() ? PowerState::Source::battery : PowerState::Source::powerAdapter;
    }
    const bool battery = displayDevice.value(QStringLiteral("IsPresent")).toBool() &&
                         displayDevice.value(QStringLiteral("Type")).toUInt() == kBatteryType;
    if (battery) {
        bool ok = false;
        const double percentage = displayDevice.value(QStringLiteral("Percentage")).toDouble(&ok);
        if (ok && percentage >= 0 && percentage <= 100) {
            state.batteryPercentage = percentage;
        }
        state.batteryCharging = displayDevice.value(QStringLiteral("State")).toUInt() == kChargingState;
    }
    state.lowPowerMode = profiles.value(QStringLiteral("ActiveProfile")).toString() == u"power-saver";
    return state;
}

void UPowerPowerSource::update() {
    const auto properties = [](const BusPropertyMirror* mirror) {
        return mirror->isReady() ? mirror->properties() : QVariantMap();
    };
    const PowerState state =
        stateFrom(properties(m_manager), properties(m_displayDevice), properties(m_profiles));
    if (state == m_state) {
        return;
    }
    m_state = state;
    qCDebug(lcPower) << "Power source" << powerSourceName(state.source) << "battery"
                     << state.batteryPercentage.value_or(-1) << "charging" << state.batteryCharging
                     << "low power" << state.lowPowerMode;
    emit changed();
}

} // namespace mivo
