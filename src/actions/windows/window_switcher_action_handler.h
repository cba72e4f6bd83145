#pragma once

#include "actions/windows/rule_window_action_support.h"
#include "actions/windows/window_switcher_presenter.h"
#include "actions/windows/window_switcher_window_list.h"
#include "model/catalog/action_keys.h"
#include "platform/rule_coded_error.h"

namespace mivo {

/// Why the window switcher action failed before an activation.
class WindowSwitcherActionError final : public RuleCodedError {
public:
    enum class Case { inputUnavailable, noAvailableWindows, invalidLayout, invalidExcludedApps };

    /// `mode`: the interaction mode's text, for `inputUnavailable`.
    explicit WindowSwitcherActionError(Case kind, const QString& mode = {});
    Case kind() const noexcept { return m_kind; }

private:
    Case m_kind;
};

/// ActionKeys::windowShowWindowSwitcher: shows the switcher over the switcher's list in focus
/// order (less the excluded applications), held while a hotkey trigger's modifiers stay down or
/// persistent otherwise, and brings the choice to the front. Everything given must outlive it.
class WindowSwitcherActionHandler final : public RuleActionHandler {
public:
    WindowSwitcherActionHandler(WindowSwitcherWindowList& list, SystemWindowFocusOrder& focusOrder,
                                WindowSwitcherPresenter& presenter,
                                std::shared_ptr<const RuleWindowActionSupport> windows, Workspace& workspace,
                                Clock& clock);

    RuleComponentKey componentKey() const override {
        return RuleComponentKey(ActionKeys::windowShowWindowSwitcher);
    }
    QCoro::Task<RuleActionExecutionResult> execute(RuleActionContext context) const override;

    /// The mode the run's trigger asks for.
    static WindowSwitcherInteractionMode interactionMode(const RuleTriggerEvent& event);

private:
    WindowSwitcherWindowList& m_list;
    SystemWindowFocusOrder& m_focusOrder;
    WindowSwitcherPresenter& m_presenter;
    std::shared_ptr<const RuleWindowActionSupport> m_windows;
    Workspace& m_workspace;
    Clock& m_clock;
    RuleApplicationRuntimeSupport m_applications;
};

} // namespace mivo
