#pragma once

#include "actions/browser/browser_services.h"
#include "engine/actions/rule_action_handler.h"

namespace mivo {

/// ActionKeys::chromeGetCurrentWindow: Chrome's front window, matched to the
/// desktop's window by its bounds, without bringing Chrome forward.
class ChromeGetCurrentWindowActionHandler final : public RuleActionHandler {
public:
    explicit ChromeGetCurrentWindowActionHandler(BrowserServices services)
        : m_services(services) {}
    RuleComponentKey componentKey() const override;
    QCoro::Task<RuleActionExecutionResult> execute(RuleActionContext context) const override;

private:
    BrowserServices m_services;
};

/// ActionKeys::chromeCloseCurrentWindow: closes Chrome's front window and confirms
/// that it is gone.
class ChromeCloseCurrentWindowActionHandler final : public RuleActionHandler {
public:
    explicit ChromeCloseCurrentWindowActionHandler(BrowserServices services)
        : m_services(services) {}
    RuleComponentKey componentKey() const override;
    QCoro::Task<RuleActionExecutionResult> execute(RuleActionContext context) const override;

private:
    BrowserServices m_services;
};

/// ActionKeys::chromeOpenNewWindow: a normal or incognito window, optionally with a
/// URL; Chrome comes forward and the new window must end up in front in the asked mode.
class ChromeOpenNewWindowActionHandler final : public RuleActionHandler {
public:
    explicit ChromeOpenNewWindowActionHandler(BrowserServices services)
        : m_services(services) {}
    RuleComponentKey componentKey() const override;
    QCoro::Task<RuleActionExecutionResult> execute(RuleActionContext context) const override;

private:
    BrowserServices m_services;
};

/// ActionKeys::chromeSwitchNextWindow and ActionKeys::chromeSwitchPreviousWindow: the window
/// after or before the front one in Chrome's list, wrapping at both ends.
class ChromeSelectWindowActionHandler final : public RuleActionHandler {
public:
    enum class Direction { next, previous };
    ChromeSelectWindowActionHandler(Direction direction, BrowserServices services)
        : m_direction(direction)
        , m_services(services) {}
    RuleComponentKey componentKey() const override;
    QCoro::Task<RuleActionExecutionResult> execute(RuleActionContext context) const override;

private:
    Direction m_direction;
    BrowserServices m_services;
};

} // namespace mivo
