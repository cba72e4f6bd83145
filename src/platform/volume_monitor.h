#pragma once

#include <QObject>
#include <QString>

namespace mivo {

/// A file system at a mount point, as the system reports it.
struct VolumeNotice {
    /// The file system's label; may be empty.
    QString name;
    /// Where it is (or was) mounted; may be empty.
    QString path;

    friend bool operator==(const VolumeNotice&, const VolumeNotice&) = default;
};

/// Volumes being mounted and unmounted. Main thread.
class VolumeMonitor : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void volumeMounted(const mivo::VolumeNotice& volume);
    void volumeUnmounted(const mivo::VolumeNotice& volume);
};

} // namespace mivo
