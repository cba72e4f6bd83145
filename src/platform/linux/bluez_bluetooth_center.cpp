#include "platform/linux/bluez_bluetooth_center.h"

#include "platform/linux/bus_property_mirror.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QLoggingCategory>
#include <QPointer>
#include <qcoro/qcorodbuspendingcall.h>

Q_LOGGING_CATEGORY(lcBluetooth, "mivo.platform.bluetooth")

namespace mivo {

namespace {

const QString kService = QStringLiteral("org.bluez");
const QString kDeviceInterface = QStringLiteral("org.bluez.Device1");
const QString kObjectManager = QStringLiteral("org.freedesktop.DBus.ObjectManager");
constexpr int kCallTimeoutMs = 5'000;

using InterfaceMap = QMap<QString, QVariantMap>;

} // namespace

BluezBluetoothCenter::BluezBluetoothCenter(QObject* parent)
    : BluetoothCenter(parent) {}

BluezBluetoothCenter::~BluezBluetoothCenter() = default;

void BluezBluetoothCenter::attachSystemBus(QDBusConnection bus) {
    if (m_bus || !bus.isConnected()) {
        return;
    }
    m_bus = std::move(bus);
    m_owner = new BusNameOwner(*m_bus, kService, this);
    // No service in the match: QtDBus would ask for its owner with a blocking call; senders are
    // checked against the owner instead.
    m_bus->connect(QString(), QStringLiteral("/"), kObjectManager, QStringLiteral("InterfacesAdded"), this,
                   SLOT(onInterfacesAdded(QDBusMessage)));
    m_bus->connect(QString(), QStringLiteral("/"), kObjectManager, QStringLiteral("InterfacesRemoved"), this,
                   SLOT(onInterfacesRemoved(QDBusMessage)));
    m_bus->connect(QString(), QString(), QStringLiteral("org.freedesktop.DBus.Properties"),
                   QStringLiteral("PropertiesChanged"), {kDeviceInterface}, QString(), this,
                   SLOT(onPropertiesChanged(QDBusMessage)));
    connect(m_owner, &BusNameOwner::ownerChanged, this, [this](const QString& owner) {
        if (owner.isEmpty() && m_started) {
            // BlueZ went: its connections went with it.
            const auto devices = std::exchange(m_devices, {});
            for (const QVariantMap& properties : devices) {
                if (const BluetoothDevice device = deviceFrom(properties); device.connected) {
                    emit deviceDisconnected(
                        BluetoothDevice{device.address, device.name, device.paired, false});
                }
            }
        }
    });
}

BluetoothDevice BluezBluetoothCenter::deviceFrom(const QVariantMap& properties) {
    BluetoothDevice device;
    device.address = properties.value(QStringLiteral("Address")).toString();
    device.name = properties.value(QStringLiteral("Alias")).toString();
    if (device.name.trimmed().isEmpty()) {
        device.name = properties.value(QStringLiteral("Name")).toString();
    }
    device.paired = properties.value(QStringLiteral("Paired")).toBool();
    device.connected = properties.value(QStringLiteral("Connected")).toBool();
    return device;
}

QCoro::Task<bool> BluezBluetoothCenter::start() {
    if (!m_bus) {
        co_return false;
    }
    const quint64 start = ++m_starts;
    QPointer<BluezBluetoothCenter> self(this);
    const auto message = QDBusMessage::createMethodCall(kService, QStringLiteral("/"), kObjectManager,
                                                        QStringLiteral("GetManagedObjects"));
    const QDBusMessage reply = co_await m_bus->asyncCall(message, kCallTimeoutMs);
    if (!self || start != m_starts) {
        co_return false; // stopped or started again meanwhile
    }
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        qCInfo(lcBluetooth) << "BlueZ cannot be reached:" << reply.errorMessage();
        co_return false;
    }
    m_owner->answeredBy(reply);
    const auto objects = qdbus_cast<QMap<QDBusObjectPath, InterfaceMap>>(reply.arguments().constFirst());
    m_devices.clear();
    for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
        if (it->contains(kDeviceInterface)) {
            m_devices.insert(it.key().path(), it->value(kDeviceInterface));
        }
    }
    m_started = true;
    co_return true;
}

void BluezBluetoothCenter::stop() {
    ++m_starts;
    m_started = false;
    m_devices.clear();
}

QList<BluetoothDevice> BluezBluetoothCenter::pairedDevices() const {
    QList<BluetoothDevice> paired;
    for (const QVariantMap& properties : m_devices) {
        if (const BluetoothDevice device = deviceFrom(properties); device.paired) {
            paired.append(device);
        }
    }
    return paired;
}

bool BluezBluetoothCenter::fromBluez(const QDBusMessage& message) const {
    return m_started && m_owner != nullptr && m_owner->sent(message);
}

void BluezBluetoothCenter::onInterfacesAdded(const QDBusMessage& message) {
    if (!fromBluez(message) || message.arguments().size() < 2) {
        return;
    }
    const QString path = qdbus_cast<QDBusObjectPath>(message.arguments().at(0)).path();
    const auto interfaces = qdbus_cast<InterfaceMap>(message.arguments().at(1));
    if (!interfaces.contains(kDeviceInterface)) {
        return;
    }
    const QVariantMap properties = interfaces.value(kDeviceInterface);
    m_devices.insert(path, properties);
    if (const BluetoothDevice device = deviceFrom(properties); device.connected) {
        emit deviceConnected(device);
    }
}

void BluezBluetoothCenter::onInterfacesRemoved(const QDBusMessage& message) {
    if (!fromBluez(message) || message.arguments().size() < 2) {
        return;
    }
    const QString path = qdbus_cast<QDBusObjectPath>(message.arguments().at(0)).path();
    if (!qdbus_cast<QStringList>(message.arguments().at(1)).contains(kDeviceInterface)) {
        return;
    }
    const auto found = m_devices.find(path);
    if (found == m_devices.end()) {
        return;
    }
    const BluetoothDevice device = deviceFrom(*found);
    m_devices.erase(found);
    if (device.connected) {
        emit deviceDisconnected(BluetoothDevice{device.address, device.name, device.paired, false});
    }
}

void BluezBluetoothCenter::onPropertiesChanged(const QDBusMessage& message) {
    if (!fromBluez(message) || message.arguments().size() < 2 ||
        message.arguments().at(0).toString() != kDeviceInterface) {
        return;
    }
    const auto changed = qdbus_cast<QVariantMap>(message.arguments().at(1));
    QVariantMap& properties = m_devices[message.path()];
    const bool wasConnected = properties.value(QStringLiteral("Connected")).toBool();
    for (auto it = changed.cbegin(); it != changed.cend(); ++it) {
        properties.insert(it.key(), it.value());
    }
    const BluetoothDevice device = deviceFrom(properties);
    if (device.connected && !wasConnected) {
        emit deviceConnected(device);
    } else if (!device.connected && wasConnected) {
        emit deviceDisconnected(device);
    }
}

} // namespace mivo
