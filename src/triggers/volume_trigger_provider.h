#pragma once

#include "platform/volume_monitor.h"
#include "triggers/trigger_provider_skeleton.h"

namespace mivo {

/// What a mount notice tells of its volume: the path (trimmed) and the name (the label, else
/// the path's last component, trimmed). None when both are empty.
struct VolumeInfo {
    QString name;
    QString path;

    static std::optional<VolumeInfo> of(const VolumeNotice& notice);
};

/// TriggerKeys::inputVolumeMounted and TriggerKeys::inputVolumeUnmounted: every key gets every
/// notice of its kind with "volumeName" and "volumePath". Notices while no rule listens are
/// not kept.
class VolumeTriggerProvider final : public TriggerProviderSkeleton {
public:
    enum class EventType { mounted, unmounted };

    /// `volumes` (none: nothing to watch, nothing fires) must outlive the provider.
    VolumeTriggerProvider(EventType eventType, VolumeMonitor* volumes, const Clock& clock);

    static RuleComponentKey keyFor(EventType eventType);

protected:
    QCoro::Task<TriggerObservation> startObserving() override;

private:
    void emitNotice(const VolumeNotice& notice);

    EventType m_eventType;
    VolumeMonitor* m_volumes;
};

} // namespace mivo
