#include "engine/control/rule_control_center.h"

#include "store/rule_control_action_error.h"

namespace mivo {

void RuleControlCenter::setStore(const RuleControlStore* store) {
    m_store = store ? store->controlReference() : std::weak_ptr<RuleControlStore>{};
}

void RuleControlCenter::setRuntime(const RuleStoreRuntime* runtime) {
    m_runtime = runtime ? runtime->weakReference() : std::weak_ptr<RuleStoreRuntime>{};
}

QCoro::Task<RuleControlStopResult>
RuleControlCenter::stopRuleForControl(QUuid ruleID, std::optional<QUuid> askingExecutionID) {
    const auto store = m_store.lock();
    const std::optional<AutomationRule> rule = store ? store->rule(ruleID) : std::nullopt;
    if (!rule) {
        throw RuleControlActionError::targetUnavailable(ruleID);
    }
    const auto runtime = m_runtime.lock();
    if (!runtime) {
        throw RuleControlActionError::controlServiceUnavailable();
    }
    const RuleStopResult stopped = co_await runtime->stopRule(ruleID, askingExecutionID);
    co_return RuleControlStopResult{rule->title, stopped.activeRunCount, stopped.includesAskingRun};
}

QCoro::Task<RuleControlEnableResult> RuleControlCenter::setRuleEnabledForControl(QUuid ruleID, bool enabled) {
    const auto store = m_store.lock();
    if (!store) {
        throw RuleControlActionError::controlServiceUnavailable();
    }
    const std::optional<AutomationRule> rule = store->rule(ruleID);
    if (!rule) {
        throw RuleControlActionError::targetUnavailable(ruleID);
    }
    const bool changed = co_await store->enableRuleFromControl(ruleID, enabled);
    co_return RuleControlEnableResult{rule->title, changed};
}

} // namespace mivo
