#include "triggers/audio_device_changed_trigger_provider.h"

#include "engine/triggers/rule_trigger_reconcile_failure.h"
#include "model/catalog/trigger_keys.h"

namespace mivo {

AudioDeviceChangedTriggerProvider::AudioDeviceChangedTriggerProvider(DeviceKind kind, AudioSystem* audio,
                                                                     const Clock& clock)
    : TriggerProviderSkeleton(keyFor(kind), clock)
    , m_kind(kind)
    , m_audio(audio) {}

RuleComponentKey AudioDeviceChangedTriggerProvider::keyFor(DeviceKind kind) {
    return RuleComponentKey(kind == DeviceKind::output ? TriggerKeys::systemAudioOutputDeviceChanged
                                                       : TriggerKeys::systemAudioInputDeviceChanged);
}

std::optional<AudioDevice> AudioDeviceChangedTriggerProvider::defaultDevice() const {
    const std::optional<AudioState> state = m_audio != nullptr ? m_audio->state() : std::nullopt;
    if (!state) {
        return std::nullopt;
    }
    const std::optional<AudioEndpoint>& endpoint =
        m_kind == DeviceKind::output ? state->output : state->input;
    return endpoint ? std::optional(endpoint->device) : std::nullopt;
}

QCoro::Task<TriggerObservation> AudioDeviceChangedTriggerProvider::startObserving() {
    if (m_audio == nullptr) {
        throw m_kind == DeviceKind::output
            ? RuleTriggerReconcileFailure(
                  componentKey(), QStringLiteral("audio_observer_registration_failed"),
                  QStringLiteral("The audio output observer could not be registered."))
            : RuleTriggerReconcileFailure(
                  componentKey(), QStringLiteral("audio_input_observer_registration_failed"),
                  QStringLiteral("The audio input observer could not be registered."));
    }
    // The device that is the default when observation starts is never reported.
    m_lastDevice = defaultDevice();
    // The watch lives in the provider and ends before it, so `this` stays valid in the slot.
    co_return TriggerObservation::connection(
        QObject::connect(m_audio, &AudioSystem::changed, m_audio, [this] { handleDefaultDeviceChange(); }));
}

void AudioDeviceChangedTriggerProvider::handleDefaultDeviceChange() {
    if (activeSubscriptions().isEmpty()) {
        return;
    }
    const std::optional<AudioDevice> current = defaultDevice();
    const std::optional<AudioDevice> previous = m_lastDevice;
    if (current == previous) {
        return;
    }
    if (m_kind == DeviceKind::output) {
        if (!current) {
            return; // no default output for a moment: wait for the next one
        }
        if (!previous) {
            m_lastDevice = current;
            return;
        }
    }
    m_lastDevice = current;

    RuleComponentValue::Dictionary payload;
    RuleLoggerDetails details{
        {QStringLiteral("eventSource"), RuleLoggerLoggedValue::string(QStringLiteral("audioSystemMonitor"))},
        {QStringLiteral("deviceScope"),
         RuleLoggerLoggedValue::string(m_kind == DeviceKind::output ? QStringLiteral("defaultOutputDevice")
                                                                    : QStringLiteral("defaultInputDevice"))},
        {QStringLiteral("deviceAvailable"), RuleLoggerLoggedValue::boolean(current.has_value())},
        {QStringLiteral("previousDeviceAvailable"), RuleLoggerLoggedValue::boolean(previous.has_value())},
    };
    if (current) {
        payload.emplace(QStringLiteral("deviceName"), RuleComponentValue::string(current->name));
        payload.emplace(QStringLiteral("deviceID"),
                        RuleComponentValue::string(QString::number(current->index)));
        details.emplace(QStringLiteral("deviceID"), RuleLoggerLoggedValue::integer(current->index));
    }
    if (previous) {
        payload.emplace(QStringLiteral("previousDeviceName"), RuleComponentValue::string(previous->name));
        payload.emplace(QStringLiteral("previousDeviceID"),
                        RuleComponentValue::string(QString::number(previous->index)));
        details.emplace(QStringLiteral("previousDeviceID"), RuleLoggerLoggedValue::integer(previous->index));
    }
    emitOccurrence(payload, details);
}

} // namespace mivo
