#include "triggers/volume_trigger_provider.h"

#include "model/catalog/trigger_keys.h"

namespace mivo {

std::optional<VolumeInfo> VolumeInfo::of(const VolumeNotice& notice) {
    VolumeInfo info;
    info.path = notice.path.trimmed();
    info.name = notice.name.trimmed();
    if (info.name.isEmpty()) {
        QString last = info.path;
        while (last.size() > 1 && last.endsWith(u'/')) {
            last.chop(1);
        }
        info.name = last.section(u'/', -1).trimmed();
    }
    if (info.name.isEmpty() && info.path.isEmpty()) {
        return std::nullopt;
    }
    return info;
}

VolumeTriggerProvider::VolumeTriggerProvider(EventType eventType, VolumeMonitor* volumes, const Clock& clock)
    : TriggerProviderSkeleton(keyFor(eventType), clock)
    , m_eventType(eventType)
    , m_volumes(volumes) {}

RuleComponentKey VolumeTriggerProvider::keyFor(EventType eventType) {
    return RuleComponentKey(eventType == EventType::mounted ? TriggerKeys::inputVolumeMounted
                                                            : TriggerKeys::inputVolumeUnmounted);
}

QCoro::Task<TriggerObservation> VolumeTriggerProvider::startObserving() {
    if (m_volumes == nullptr) {
        co_return TriggerObservation();
    }
    const auto signal =
        m_eventType == EventType::mounted ? &VolumeMonitor::volumeMounted : &VolumeMonitor::volumeUnmounted;
    // The watch lives in the provider and ends before it, so `this` stays valid in the slot.
    co_return TriggerObservation::connection(QObject::connect(
        m_volumes, signal, m_volumes, [this](const VolumeNotice& notice) { emitNotice(notice); }));
}

void VolumeTriggerProvider::emitNotice(const VolumeNotice& notice) {
    const std::optional<VolumeInfo> info = VolumeInfo::of(notice);
    if (!info) {
        return;
    }
    emitOccurrence({{QStringLiteral("volumeName"), RuleComponentValue::string(info->name)},
                    {QStringLiteral("volumePath"), RuleComponentValue::string(info->path)}});
}

} // namespace mivo
