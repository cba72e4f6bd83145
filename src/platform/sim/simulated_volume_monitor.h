#pragma once

#include "platform/volume_monitor.h"

namespace mivo {

/// Volumes a test mounts and unmounts.
class SimulatedVolumeMonitor final : public VolumeMonitor {
    Q_OBJECT
public:
    using VolumeMonitor::VolumeMonitor;

    void mount(const VolumeNotice& volume) { emit volumeMounted(volume); }
    void unmount(const VolumeNotice& volume) { emit volumeUnmounted(volume); }
};

} // namespace mivo
