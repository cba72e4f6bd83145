#pragma once

#include "actions/desktop/mission_control_accessibility.h"
#include "platform/cancellation_token.h"
#include "platform/clock.h"

#include <qcoro/qcorotask.h>

namespace mivo {

class Screens;

/// Lets one Space operation or overview toggle run at a time; a second one is refused, never
/// queued. Main thread.
class SpaceActionExecutionGate final {
public:
    /// Marks the gate busy and returns true when it was free.
    bool tryAcquire() { return !std::exchange(m_executing, true); }
    void release() { m_executing = false; }
    bool isExecuting() const { return m_executing; }

private:
    bool m_executing = false;
};

/// How a Space operation ended.
struct SpaceActionOutcome {
    enum class Case { failed, confirmed, alreadySatisfied };
    Case kind = Case::failed;
    /// For `failed`.
    std::optional<SpaceActionFailure> failure;

    static SpaceActionOutcome failedWith(SpaceActionFailure why) { return {Case::failed, why}; }
    friend bool operator==(const SpaceActionOutcome&, const SpaceActionOutcome&) = default;
};

struct SpaceActionOperationObservation {
    SpaceActionOutcome outcome;
    RuleLoggerDetails logDetails;
};

enum class ToggleMissionControlFailure { resourceBusy, requestFailed };

/// One overview toggle: requested (no failure) or failed, with its log details.
struct ToggleMissionControlObservation {
    std::optional<ToggleMissionControlFailure> failure;
    RuleLoggerDetails logDetails;
};

/// The Space operations (create a desktop at the end of the active display's list, remove or
/// switch to a numbered one) through the overview's accessibility tree, judged only by the
/// Space state read before and after; and the overview toggle. Both share one gate. Refusals
/// and failures are observations; only cancellation throws. Main thread; everything given
/// must outlive it.
class SpaceOperations final {
public:
    static constexpr std::chrono::milliseconds kSettle{300};
    static constexpr std::chrono::milliseconds kRequestWindow{2000};
    static constexpr std::chrono::milliseconds kVerificationWindow{3000};
    static constexpr std::chrono::milliseconds kInterval{50};

    SpaceOperations(SpacesController& spaces, const Screens& screens, Clock& clock);

    QCoro::Task<SpaceActionOperationObservation> performSpaceAction(SpaceActionOperation operation,
                                                                    std::optional<qint64> desktopNumber,
                                                                    CancellationToken cancellation);
    QCoro::Task<ToggleMissionControlObservation> toggleMissionControl(CancellationToken cancellation);

    /// The base log details of a toggle.
    RuleLoggerDetails makeMissionControlLogDetails() const;
    SpaceRecordNames recordNames() const;
    SpacesController& spaces() const { return m_spaces; }
    SpaceActionExecutionGate& gate() { return m_gate; }

private:
    /// The toggle while the gate is held.
    QCoro::Task<ToggleMissionControlObservation> performMissionControlToggle(CancellationToken cancellation);
    QCoro::Task<SpaceActionOperationObservation> runSpaceOperation(SpaceActionOperation operation,
                                                                   std::optional<qint64> desktopNumber,
                                                                   CancellationToken cancellation);

    SpacesController& m_spaces;
    const Screens& m_screens;
    Clock& m_clock;
    SpaceActionExecutionGate m_gate;
};

} // namespace mivo
