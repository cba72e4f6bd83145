#pragma once

#include "actions/system/system_action_support.h"

namespace mivo {

class AudioSystem;

class SwitchAudioOutputDeviceActionError final : public SystemActionError {
public:
    enum class Case { deviceUnavailable, currentStateUnavailable, switchFailed, verificationFailed };
    /// `name` is the device's name (`deviceUnavailable` only).
    SwitchAudioOutputDeviceActionError(Case kind, RuleLoggerDetails details, const QString& name = {});
    Case kind() const noexcept { return m_kind; }

private:
    Case m_kind;
};

/// ActionKeys::systemSwitchAudioOutputDevice: makes the chosen device the default output,
/// reads it back, and puts the previous one back when the switch did not take. On Linux the
/// default output is also where alerts play: both settings are the sound server's default sink.
class SwitchAudioOutputDeviceActionHandler final : public RuleActionHandler {
public:
    /// How long a switch may take to show in the sound server's announced state.
    static constexpr std::chrono::seconds kSettleTimeout{1};

    SwitchAudioOutputDeviceActionHandler(AudioSystem& audio, Clock& clock)
        : m_audio(audio)
        , m_clock(clock) {}

    RuleComponentKey componentKey() const override;
    QCoro::Task<RuleActionExecutionResult> execute(RuleActionContext context) const override;

private:
    AudioSystem& m_audio;
    Clock& m_clock;
};

} // namespace mivo
