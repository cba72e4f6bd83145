#pragma once

#include "platform/audio_system.h"
#include "triggers/trigger_provider_skeleton.h"

namespace mivo {

/// TriggerKeys::systemAudioOutputDeviceChanged and TriggerKeys::systemAudioInputDeviceChanged:
/// fire when the default device of one direction becomes another one. The sound server's
/// change notices also come for volume and mute, so each is checked against the device the
/// provider remembers. The output instance adopts a first device silently and ignores the
/// output vanishing (a device switch passes through "none"); the input instance reports both.
class AudioDeviceChangedTriggerProvider final : public TriggerProviderSkeleton {
public:
    enum class DeviceKind { input, output };

    /// `audio` (none: the provider cannot start) must outlive the provider.
    AudioDeviceChangedTriggerProvider(DeviceKind kind, AudioSystem* audio, const Clock& clock);

    static RuleComponentKey keyFor(DeviceKind kind);

    /// The default device last accepted as current; kept across stops.
    const std::optional<AudioDevice>& lastDevice() const { return m_lastDevice; }

protected:
    QCoro::Task<TriggerObservation> startObserving() override;

private:
    std::optional<AudioDevice> defaultDevice() const;
    void handleDefaultDeviceChange();

    DeviceKind m_kind;
    AudioSystem* m_audio;
    std::optional<AudioDevice> m_lastDevice;
};

} // namespace mivo
