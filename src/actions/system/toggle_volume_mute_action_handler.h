#pragma once

#include "actions/system/system_action_support.h"

#include <functional>
#include <optional>
#include <vector>

namespace mivo {

class AudioSystem;

/// What one mute toggle did and read back; the handler judges it.
struct ToggleVolumeMuteOperationObservation {
    bool targetResolved = false;
    /// None when the current state could not be told.
    std::optional<bool> requestedMuted;
    bool writablePropertyFound = false;
    bool apiCalled = false;
    bool apiSucceeded = false;
    std::vector<std::optional<bool>> observedMutes;
    RuleLoggerDetails logDetails;
};

class ToggleVolumeMuteActionError final : public SystemActionError {
public:
    enum class Case {
        targetUnavailable,
        stateUnavailable,
        muteUnsupported,
        requestFailed,
        verificationUnavailable,
        verificationMismatch
    };
    ToggleVolumeMuteActionError(Case kind, RuleLoggerDetails details);
    Case kind() const noexcept { return m_kind; }

private:
    Case m_kind;
};

/// ActionKeys::systemMuteOrUnmuteAudio: toggles the default output's mute and reads it back.
class ToggleVolumeMuteActionHandler final : public RuleActionHandler {
public:
    using ToggleVolumeMute = std::function<QCoro::Task<ToggleVolumeMuteOperationObservation>()>;

    explicit ToggleVolumeMuteActionHandler(ToggleVolumeMute toggle)
        : m_toggle(std::move(toggle)) {}

    RuleComponentKey componentKey() const override;
    QCoro::Task<RuleActionExecutionResult> execute(RuleActionContext context) const override;

    /// The production toggle, on the sound server's default output.
    static ToggleVolumeMute performToggleVolumeMute(AudioSystem& audio);

private:
    ToggleVolumeMute m_toggle;
};

} // namespace mivo
