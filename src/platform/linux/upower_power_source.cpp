#include "platform/linux/upower_power_source.h"

#include "platform/linux/bus_property_mirror.h"
#include "platform/signal_wait.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QLoggingCategory>
#include <qcoro/qcorodbuspendingcall.h>

Q_LOGGING_CATEGORY(lcPower, "mivo.platform.power")

namespace mivo {

namespace {

const QString kUPowerService = QStringLiteral("org.freedesktop.UPower");
const QString kUPowerPath = QStringLiteral("/org/freedesktop/UPower");
const QString kDeviceInterface = QStringLiteral("org.freedesktop.UPower.Device");
// power-profiles-daemon's older and newer names.
const QString kHadessProfiles = QStringLiteral("net.hadess.PowerProfiles");
const QString kUPowerProfiles = QStringLiteral("org.freedesktop.UPower.PowerProfiles");
// UPower's device types and states.
constexpr uint kBatteryType = 2;
constexpr uint kChargingState = 1;
constexpr uint kFullyChargedState = 4;
constexpr int kCallTimeoutMs = 5'000;
constexpr std::chrono::milliseconds kSettleBound{3'000};

std::optional<double> numberOf(const QVariantMap& properties, const QString& name) {
    bool ok = false;
    const double value = properties.value(name).toDouble(&ok);
    return ok && properties.contains(name) ? std::optional<double>(value) : std::nullopt;
}

} // namespace

UPowerPowerSource::UPowerPowerSource(QObject* parent)
    : PowerSource(parent) {}

UPowerPowerSource::~UPowerPowerSource() = default;

void UPowerPowerSource::attachSystemBus(QDBusConnection bus) {
    if (m_bus || !bus.isConnected()) {
        return;
    }
    m_bus = std::move(bus);
    m_upower = new BusNameOwner(*m_bus, kUPowerService, this);
    m_manager = new BusPropertyMirror(*m_bus, *m_upower, kUPowerPath, kUPowerService, this);
    connect(m_manager, &BusPropertyMirror::changed, this, &UPowerPowerSource::update);
    for (const auto& [service, path] :
         {std::pair{kHadessProfiles, QStringLiteral("/net/hadess/PowerProfiles")},
          std::pair{kUPowerProfiles, QStringLiteral("/org/freedesktop/UPower/PowerProfiles")}}) {
        auto* owner = new BusNameOwner(*m_bus, service, this);
        auto* mirror = new BusPropertyMirror(*m_bus, *owner, path, service, this);
        connect(mirror, &BusPropertyMirror::changed, this, &UPowerPowerSource::update);
        m_profiles.append(mirror);
    }
    m_bus->connect(kUPowerService, kUPowerPath, kUPowerService, QStringLiteral("DeviceAdded"), this,
                   SLOT(onDeviceAdded(QDBusObjectPath)));
    m_bus->connect(kUPowerService, kUPowerPath, kUPowerService, QStringLiteral("DeviceRemoved"), this,
                   SLOT(onDeviceRemoved(QDBusObjectPath)));
    connect(m_upower, &BusNameOwner::ownerChanged, this, [this](const QString& owner) {
        qDeleteAll(std::exchange(m_devices, {}));
        m_devicesListed = false;
        if (!owner.isEmpty()) {
            enumerateDevices();
        }
        update();
    });
    enumerateDevices();
}

void UPowerPowerSource::enumerateDevices() {
    auto message = QDBusMessage::createMethodCall(kUPowerService, kUPowerPath, kUPowerService,
                                                  QStringLiteral("EnumerateDevices"));
    auto* call = new QDBusPendingCallWatcher(m_bus->asyncCall(message, kCallTimeoutMs), this);
    connect(call, &QDBusPendingCallWatcher::finished, this,
            [this, enumeration = ++m_enumerations](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                if (enumeration != m_enumerations) {
                    return; // a later listing is on its way
                }
                const QDBusReply<QList<QDBusObjectPath>> reply = *finished;
                if (!reply.isValid()) {
                    qCDebug(lcPower) << "No UPower devices:" << reply.error().message();
                    return;
                }
                qDeleteAll(std::exchange(m_devices, {}));
                for (const QDBusObjectPath& path : reply.value()) {
                    addDevice(path.path());
                }
                m_devicesListed = true;
                update();
            });
}

void UPowerPowerSource::addDevice(const QString& path) {
    for (const BusPropertyMirror* device : std::as_const(m_devices)) {
        if (device->path() == path) {
            return;
        }
    }
    auto* device = new BusPropertyMirror(*m_bus, *m_upower, path, kDeviceInterface, this);
    connect(device, &BusPropertyMirror::changed, this, &UPowerPowerSource::update);
    m_devices.append(device);
}

void UPowerPowerSource::onDeviceAdded(const QDBusObjectPath& path) {
    if (m_devicesListed) {
        addDevice(path.path());
        update();
    }
}

void UPowerPowerSource::onDeviceRemoved(const QDBusObjectPath& path) {
    for (qsizetype i = 0; i < m_devices.size(); ++i) {
        if (m_devices.at(i)->path() == path.path()) {
            delete m_devices.takeAt(i);
            update();
            return;
        }
    }
}

bool UPowerPowerSource::isSettled() const {
    if (!m_manager || !m_manager->isReady() || !m_devicesListed) {
        return false;
    }
    return std::all_of(m_devices.begin(), m_devices.end(),
                       [](const BusPropertyMirror* device) { return device->isReady(); });
}

QCoro::Task<bool> UPowerPowerSource::reachPowerSupply() {
    if (!m_bus) {
        co_return false;
    }
    if (isSettled()) {
        co_return true;
    }
    // Starts UPower when the bus activates it; an error means nobody answers for it.
    auto message = QDBusMessage::createMethodCall(
        kUPowerService, kUPowerPath, QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    const QDBusMessage reply = co_await m_bus->asyncCall(message, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        qCInfo(lcPower) << "UPower cannot be reached:" << reply.errorMessage();
        co_return false;
    }
    if (!isSettled()) {
        co_await nextEmission(this, &UPowerPowerSource::settled, kSettleBound);
    }
    co_return m_manager->isReady();
}

PowerState UPowerPowerSource::stateFrom(const QVariantMap& manager, const QList<QVariantMap>& devices,
                                        const QVariantMap& profiles) {
    PowerState state;
    if (const QVariant onBattery = manager.value(QStringLiteral("OnBattery")); onBattery.isValid()) {
        state.source = onBattery.toBool() ? PowerState::Source::battery : PowerState::Source::powerAdapter;
    }
    const auto battery = std::find_if(devices.begin(), devices.end(), [](const QVariantMap& device) {
        const QVariant present = device.value(QStringLiteral("IsPresent"));
        return device.value(QStringLiteral("Type")).toUInt() == kBatteryType &&
               device.value(QStringLiteral("PowerSupply")).toBool() &&
               !(present.isValid() && !present.toBool());
    });
    if (battery != devices.end()) {
        state.batteryPercentage = batteryPercentage(numberOf(*battery, QStringLiteral("Energy")),
                                                    numberOf(*battery, QStringLiteral("EnergyFull")));
        const uint batteryState = battery->value(QStringLiteral("State")).toUInt();
        state.batteryCharging = batteryState == kChargingState;
        state.batteryCharged = batteryState == kFullyChargedState;
    }
    state.lowPowerMode = profiles.value(QStringLiteral("ActiveProfile")).toString() == u"power-saver";
    return state;
}

void UPowerPowerSource::update() {
    const auto properties = [](const BusPropertyMirror* mirror) {
        return mirror != nullptr && mirror->isReady() ? mirror->properties() : QVariantMap();
    };
    QList<QVariantMap> devices;
    for (const BusPropertyMirror* device : std::as_const(m_devices)) {
        devices.append(properties(device));
    }
    QVariantMap profiles;
    for (const BusPropertyMirror* mirror : std::as_const(m_profiles)) {
        if (mirror->isReady()) {
            profiles = mirror->properties();
            break;
        }
    }
    const PowerState state = stateFrom(properties(m_manager), devices, profiles);
    if (isSettled()) {
        emit settled();
    }
    if (state == m_state) {
        return;
    }
    const PowerState previous = std::exchange(m_state, state);
    qCDebug(lcPower) << "Power source" << powerSourceName(state.source) << "battery"
                     << state.batteryPercentage.value_or(-1) << "charging" << state.batteryCharging
                     << "charged" << state.batteryCharged << "low power" << state.lowPowerMode;
    announce(previous, m_state);
}

} // namespace mivo
