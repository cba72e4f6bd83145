#pragma once

#include "actions/browser/browser_services.h"
#include "engine/actions/rule_action_handler.h"

#include <memory>
#include <optional>

namespace mivo {

class RuleActionProcessRunner;

/// ActionKeys::chromeRunJavaScript: the user's JavaScript run in the active tab of
/// Chrome's front window, its value (as text, at most 1000 characters) the action's result.
///
/// The script is composed from typed text and variables (each variable as a JSON string literal),
/// wrapped in an envelope that evaluates it and answers JSON, and handed to a fixed AppleScript as
/// its one argument, bounded by the "timeout" parameter (1 to 120 s). Where the browser bridge runs
/// page scripts itself (Linux: Mivo's extension), the envelope goes to the bridge instead, and
/// its answer is read as the script's standard output.
class ChromeRunJavaScriptActionHandler final : public RuleActionHandler {
public:
    static constexpr qint64 kMaximumResultLength = 1000;
    static constexpr qint64 kStandardOutputLimit = 16384;

    explicit ChromeRunJavaScriptActionHandler(std::shared_ptr<RuleActionProcessRunner> processes,
                                              std::optional<BrowserServices> browser = std::nullopt)
        : m_processes(std::move(processes))
        , m_browser(browser) {}
    RuleComponentKey componentKey() const override;
    QCoro::Task<RuleActionExecutionResult> execute(RuleActionContext context) const override;

private:
    std::shared_ptr<RuleActionProcessRunner> m_processes;
    std::optional<BrowserServices> m_browser;
};

} // namespace mivo
