#pragma once

#include "actions/browser/browser_services.h"
#include "engine/actions/rule_action_handler.h"

namespace mivo {

class ChromeWindowPickerPresenter;

/// ActionKeys::chromeShowWindowAndTabManager: the user picks a Chrome window or tab
/// in the browser picker, which is then brought to the front. A dismissed picker ends the action
/// cancelled; a stopped run closes the picker and ends with the cancellation error.
class ChromeOpenWindowAndTabManagerActionHandler final : public RuleActionHandler {
public:
    ChromeOpenWindowAndTabManagerActionHandler(BrowserServices services, ChromeWindowPickerPresenter& picker)
        : m_services(services)
        , m_picker(picker) {}
    RuleComponentKey componentKey() const override;
    QCoro::Task<RuleActionExecutionResult> execute(RuleActionContext context) const override;

private:
    BrowserServices m_services;
    ChromeWindowPickerPresenter& m_picker;
};

} // namespace mivo
