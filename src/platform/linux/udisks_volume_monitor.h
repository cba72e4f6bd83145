#pragma once

#include "platform/volume_monitor.h"

#include <QByteArrayList>
#include <QDBusConnection>
#include <QDBusContext>
#include <QHash>
#include <QStringList>
#include <optional>

class QDBusMessage;

namespace mivo {

class BusNameOwner;

/// Mounts and unmounts from UDisks2 on the system bus: each file system's mount points (and
/// its block device's label), listed through the object manager whenever UDisks2 appears and
/// followed from InterfacesAdded, InterfacesRemoved and PropertiesChanged (taken only from
/// UDisks2 itself). A mount point gained is a mount, one lost an unmount.
class UDisksVolumeMonitor final : public VolumeMonitor, protected QDBusContext {
    Q_OBJECT
public:
    explicit UDisksVolumeMonitor(QObject* parent = nullptr);
    ~UDisksVolumeMonitor() override;

    void attachSystemBus(QDBusConnection bus);

    /// The mount points of a MountPoints value (byte strings ending in NUL).
    static QStringList mountPointsFrom(const QVariant& value);

private slots:
    void onInterfacesAdded(const QDBusMessage& message);
    void onInterfacesRemoved(const QDBusMessage& message);
    void onPropertiesChanged(const QDBusMessage& message);

private:
    struct Object {
        bool hasFileSystem = false;
        QStringList mountPoints;
        QString label;
    };

    void listObjects();
    void merge(const QString& path, const QMap<QString, QVariantMap>& interfaces, bool announce);
    void setMountPoints(Object& object, const QStringList& mountPoints, bool announce);
    bool fromUDisks(const QDBusMessage& message) const;

    std::optional<QDBusConnection> m_bus;
    BusNameOwner* m_owner = nullptr;
    QHash<QString, Object> m_objects;
    bool m_listed = false;
    QString m_listedBy; // the owner that answered the listing
    quint64 m_listings = 0;
};

} // namespace mivo
