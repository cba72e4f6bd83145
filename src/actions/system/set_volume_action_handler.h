#pragma once

#include "actions/system/system_action_support.h"

#include <functional>
#include <optional>
#include <vector>

namespace mivo {

class AudioSystem;

/// What one volume write did and read back; the handler judges it.
struct SetVolumeOperationObservation {
    bool targetResolved = false;
    /// At least one volume write attempt found its element settable.
    bool writablePropertyFound = false;
    bool apiCalled = false;
    /// A write was made and every write made answered 0.
    bool apiSucceeded = false;
    /// The read-back volume of each element written, in percent.
    std::vector<std::optional<qint64>> observedVolumes;
    bool muteWasActive = false;
    bool muteApiCalled = false;
    bool muteApiSucceeded = false;
    std::vector<std::optional<bool>> observedMutes;
    RuleLoggerDetails logDetails;
};

class SetVolumeActionError final : public SystemActionError {
public:
    enum class Case {
        invalidValue,
        targetUnavailable,
        volumeUnsupported,
        requestFailed,
        verificationUnavailable,
        verificationMismatch,
        requiresInteger
    };
    SetVolumeActionError(Case kind, RuleLoggerDetails details = {});
    Case kind() const noexcept { return m_kind; }

private:
    Case m_kind;
};

/// ActionKeys::systemSetVolume: sets the default output's volume to a whole percentage,
/// unmutes it for a volume above 0, and reads both back.
class SetVolumeActionHandler final : public RuleActionHandler {
public:
    using SetVolume = std::function<QCoro::Task<SetVolumeOperationObservation>(qint64 percent)>;

    explicit SetVolumeActionHandler(SetVolume setVolume)
        : m_setVolume(std::move(setVolume)) {}

    RuleComponentKey componentKey() const override;
    QCoro::Task<RuleActionExecutionResult> execute(RuleActionContext context) const override;

    static RuleLoggerDetails initialDetails(qint64 volume);
    /// The production write, on the sound server's default output.
    static SetVolume performSetVolume(AudioSystem& audio);

private:
    SetVolume m_setVolume;
};

} // namespace mivo
