#pragma once

#include "engine/actions/rule_action_handler.h"

#include <memory>

namespace mivo {

class RuleActionProcessRunner;

/// ActionKeys::chromeRunJavaScript: the user's JavaScript run in the active tab of
/// Chrome's front window, its value (as text, at most 1000 characters) the action's result.
///
/// The script is composed from typed text and variables (each variable as a JSON string literal),
/// wrapped in an envelope that evaluates it and answers JSON, and handed to a fixed AppleScript as
/// its one argument, bounded by the "timeout" parameter (1 to 120 s).
class ChromeRunJavaScriptActionHandler final : public RuleActionHandler {
public:
    static constexpr qint64 kMaximumResultLength = 1000;
    static constexpr qint64 kStandardOutputLimit = 16384;

    explicit ChromeRunJavaScriptActionHandler(std::shared_ptr<RuleActionProcessRunner> processes)
        : m_processes(std::move(processes)) {}
    RuleComponentKey componentKey() const override;
    QCoro::Task<RuleActionExecutionResult> execute(RuleActionContext context) const override;

private:
    std::shared_ptr<RuleActionProcessRunner> m_processes;
};

} // namespace mivo
