#include "ui/workspace/rule_navigation_coordinator.h"

#include "ui/app_state/app_window_lifecycle_coordinator.h"

namespace mivo {

RuleNavigationCoordinator::RuleNavigationCoordinator(AppWindowLifecycleCoordinator& lifecycle,
                                                     Action activate, QObject* parent)
    : QObject(parent)
    , m_lifecycle(lifecycle)
    , m_activate(std::move(activate)) {}

void RuleNavigationCoordinator::setRequestedRuleID(std::optional<QUuid> ruleID) {
    if (m_requestedRuleID != ruleID) {
        m_requestedRuleID = std::move(ruleID);
        emit requestedRuleIDChanged();
    }
}

void RuleNavigationCoordinator::openRule(const QUuid& ruleID) {
    setRequestedRuleID(ruleID);
    bringMainWindowForward();
}

void RuleNavigationCoordinator::setOpenMainWindow(Action openMainWindow) {
    m_openMainWindow = std::move(openMainWindow);
    if (m_requestedRuleID) {
        bringMainWindowForward();
    }
}

void RuleNavigationCoordinator::clearRequest(const QUuid& ruleID) {
    if (m_requestedRuleID == ruleID) {
        setRequestedRuleID(std::nullopt);
    }
}

void RuleNavigationCoordinator::bringMainWindowForward() {
    m_lifecycle.noteMainWindowShown();
    if (m_openMainWindow) {
        m_openMainWindow();
    }
    if (m_activate) {
        m_activate();
    }
}

} // namespace mivo
