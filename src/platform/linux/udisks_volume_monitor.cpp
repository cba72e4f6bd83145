#include "platform/linux/udisks_volume_monitor.h"

#include "platform/linux/bus_property_mirror.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcVolumes, "mivo.platform.volumes")

namespace mivo {

namespace {

const QString kService = QStringLiteral("org.freedesktop.UDisks2");
const QString kRoot = QStringLiteral("/org/freedesktop/UDisks2");
const QString kFileSystem = QStringLiteral("org.freedesktop.UDisks2.Filesystem");
const QString kBlock = QStringLiteral("org.freedesktop.UDisks2.Block");
const QString kObjectManager = QStringLiteral("org.freedesktop.DBus.ObjectManager");
constexpr int kCallTimeoutMs = 10'000;

using InterfaceMap = QMap<QString, QVariantMap>;

} // namespace

UDisksVolumeMonitor::UDisksVolumeMonitor(QObject* parent)
    : VolumeMonitor(parent) {}

UDisksVolumeMonitor::~UDisksVolumeMonitor() = default;

void UDisksVolumeMonitor::attachSystemBus(QDBusConnection bus) {
    if (m_bus || !bus.isConnected()) {
        return;
    }
    m_bus = std::move(bus);
    m_owner = new BusNameOwner(*m_bus, kService, this);
    m_bus->connect(QString(), kRoot, kObjectManager, QStringLiteral("InterfacesAdded"), this,
                   SLOT(onInterfacesAdded(QDBusMessage)));
    m_bus->connect(QString(), kRoot, kObjectManager, QStringLiteral("InterfacesRemoved"), this,
                   SLOT(onInterfacesRemoved(QDBusMessage)));
    // Only the two interfaces' changes reach this process, not the whole bus's.
    for (const QString& interface : {kFileSystem, kBlock}) {
        m_bus->connect(QString(), QString(), QStringLiteral("org.freedesktop.DBus.Properties"),
                       QStringLiteral("PropertiesChanged"), {interface}, QString(), this,
                       SLOT(onPropertiesChanged(QDBusMessage)));
    }
    connect(m_owner, &BusNameOwner::ownerChanged, this, [this](const QString& owner) {
        if (m_listed && owner == m_listedBy) {
            return; // learned from the listing's own answer
        }
        m_objects.clear();
        m_listed = false;
        if (!owner.isEmpty()) {
            listObjects();
        }
    });
    listObjects();
}

QStringList UDisksVolumeMonitor::mountPointsFrom(const QVariant& value) {
    QStringList mountPoints;
    for (QByteArray bytes : qdbus_cast<QByteArrayList>(value)) {
        while (bytes.endsWith('\0')) {
            bytes.chop(1);
        }
        if (!bytes.isEmpty()) {
            mountPoints.append(QString::fromLocal8Bit(bytes));
        }
    }
    return mountPoints;
}

void UDisksVolumeMonitor::listObjects() {
    const auto message =
        QDBusMessage::createMethodCall(kService, kRoot, kObjectManager, QStringLiteral("GetManagedObjects"));
    auto* call = new QDBusPendingCallWatcher(m_bus->asyncCall(message, kCallTimeoutMs), this);
    connect(call, &QDBusPendingCallWatcher::finished, this,
            [this, listing = ++m_listings](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                const QDBusMessage reply = finished->reply();
                if (listing != m_listings || reply.type() != QDBusMessage::ReplyMessage ||
                    reply.arguments().isEmpty()) {
                    qCDebug(lcVolumes) << "No UDisks2 objects:" << reply.errorMessage();
                    return;
                }
                const auto objects =
                    qdbus_cast<QMap<QDBusObjectPath, InterfaceMap>>(reply.arguments().constFirst());
                // What is mounted already is the starting point, not news.
                for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
                    merge(it.key().path(), *it, false);
                }
                m_listed = true;
                m_listedBy = reply.service();
                m_owner->answeredBy(reply);
            });
}

bool UDisksVolumeMonitor::fromUDisks(const QDBusMessage& message) const {
    return m_listed && m_owner != nullptr && m_owner->sent(message);
}

void UDisksVolumeMonitor::setMountPoints(Object& object, const QStringList& mountPoints, bool announce) {
    const QStringList before = std::exchange(object.mountPoints, mountPoints);
    if (!announce) {
        return;
    }
    for (const QString& path : mountPoints) {
        if (!before.contains(path)) {
            emit volumeMounted({object.label, path});
        }
    }
    for (const QString& path : before) {
        if (!mountPoints.contains(path)) {
            emit volumeUnmounted({object.label, path});
        }
    }
}

void UDisksVolumeMonitor::merge(const QString& path, const InterfaceMap& interfaces, bool announce) {
    Object& object = m_objects[path];
    if (interfaces.contains(kBlock)) {
        object.label = interfaces.value(kBlock).value(QStringLiteral("IdLabel")).toString();
    }
    if (interfaces.contains(kFileSystem)) {
        object.hasFileSystem = true;
        setMountPoints(object,
                       mountPointsFrom(interfaces.value(kFileSystem).value(QStringLiteral("MountPoints"))),
                       announce);
    }
}

void UDisksVolumeMonitor::onInterfacesAdded(const QDBusMessage& message) {
    if (!fromUDisks(message) || message.arguments().size() < 2) {
        return;
    }
    merge(qdbus_cast<QDBusObjectPath>(message.arguments().at(0)).path(),
          qdbus_cast<InterfaceMap>(message.arguments().at(1)), true);
}

void UDisksVolumeMonitor::onInterfacesRemoved(const QDBusMessage& message) {
    if (!fromUDisks(message) || message.arguments().size() < 2) {
        return;
    }
    const QString path = qdbus_cast<QDBusObjectPath>(message.arguments().at(0)).path();
    const QStringList removed = qdbus_cast<QStringList>(message.arguments().at(1));
    const auto found = m_objects.find(path);
    if (found == m_objects.end()) {
        return;
    }
    if (removed.contains(kFileSystem)) {
        // A file system that vanishes while mounted was unmounted with it.
        setMountPoints(*found, {}, true);
        found->hasFileSystem = false;
    }
    if (removed.contains(kBlock) || !found->hasFileSystem) {
        m_objects.erase(found);
    }
}

void UDisksVolumeMonitor::onPropertiesChanged(const QDBusMessage& message) {
    if (!fromUDisks(message) || message.arguments().size() < 2 || !message.path().startsWith(kRoot)) {
        return;
    }
    const QString interface = message.arguments().at(0).toString();
    const auto changed = qdbus_cast<QVariantMap>(message.arguments().at(1));
    if (interface == kBlock && changed.contains(QStringLiteral("IdLabel"))) {
        m_objects[message.path()].label = changed.value(QStringLiteral("IdLabel")).toString();
    } else if (interface == kFileSystem && changed.contains(QStringLiteral("MountPoints"))) {
        Object& object = m_objects[message.path()];
        object.hasFileSystem = true;
        setMountPoints(object, mountPointsFrom(changed.value(QStringLiteral("MountPoints"))), true);
    }
}

} // namespace mivo
