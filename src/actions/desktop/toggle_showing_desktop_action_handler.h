#pragma once

#include "engine/actions/rule_action_handler.h"
#include "model/catalog/action_keys.h"
#include "platform/clock.h"
#include "platform/rule_coded_error.h"

namespace mivo {

class SpacesController;

/// Why show desktop failed.
class ToggleShowingDesktopActionError final : public RuleCodedError {
public:
    enum class Case { coreDockSendNotificationUnavailable, eventSourceUnavailable, eventCreationFailed };

    ToggleShowingDesktopActionError(Case kind, const RuleLoggerDetails& details);
    Case kind() const noexcept { return m_kind; }

private:
    Case m_kind;
};

/// ActionKeys::desktopToggleShowingDesktop: asks to show the desktop, or to bring the windows
/// back when it shows; when the request fails, the same is asked with a key. Neither reports
/// the result, so the request is reported as accepted, unverified. Everything given must
/// outlive the handler.
class ToggleShowingDesktopActionHandler final : public RuleActionHandler {
public:
    static constexpr std::chrono::milliseconds kDelay{100};

    ToggleShowingDesktopActionHandler(SpacesController& spaces, Clock& clock);

    RuleComponentKey componentKey() const override {
        return RuleComponentKey(ActionKeys::desktopToggleShowingDesktop);
    }
    QCoro::Task<RuleActionExecutionResult> execute(RuleActionContext context) const override;

    /// The request and its fallback; throws ToggleShowingDesktopActionError.
    RuleActionExecutionResult toggleShowingDesktop() const;

private:
    SpacesController& m_spaces;
    Clock& m_clock;
};

} // namespace mivo
