#pragma once

#include "actions/browser/browser_services.h"
#include "engine/actions/rule_action_handler.h"

namespace mivo {

/// ActionKeys::chromeOpenNewTab: one tab in Chrome's front window, optionally with
/// a URL, confirmed by the window's tab count; Chrome stays in the background.
class ChromeOpenNewTabActionHandler final : public RuleActionHandler {
public:
    explicit ChromeOpenNewTabActionHandler(BrowserServices services)
        : m_services(services) {}
    RuleComponentKey componentKey() const override;
    QCoro::Task<RuleActionExecutionResult> execute(RuleActionContext context) const override;

private:
    BrowserServices m_services;
};

/// The actions on the active tab of Chrome's front window: select the next or previous tab, read
/// it, navigate it to a URL, reload and close it. Each sends one script and checks from what it
/// answers that the effect happened; none brings Chrome forward.
class ChromeTabActionHandler final : public RuleActionHandler {
public:
    enum class Operation {
        selectNext,
        selectPrevious,
        getCurrent,
        navigateCurrent,
        reloadCurrent,
        closeCurrent
    };
    ChromeTabActionHandler(Operation operation, BrowserServices services)
        : m_operation(operation)
        , m_services(services) {}
    RuleComponentKey componentKey() const override;
    QCoro::Task<RuleActionExecutionResult> execute(RuleActionContext context) const override;

private:
    QCoro::Task<RuleActionExecutionResult> navigate(RuleActionContext context) const;

    Operation m_operation;
    BrowserServices m_services;
};

/// The text of `url` in a form where two spellings of one address are equal: scheme and host in
/// lower case, an empty http(s) path as "/". None when it is no URL with a scheme.
std::optional<QString> normalizedBrowserURL(const QString& url);

} // namespace mivo
