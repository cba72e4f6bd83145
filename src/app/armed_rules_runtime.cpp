#include "app/armed_rules_runtime.h"

namespace mivo {

ArmedRulesRuntime::ArmedRulesRuntime(RuleRuntime& runtime, std::function<void(int armedRules)> armed)
    : m_runtime(runtime)
    , m_armed(std::move(armed)) {}

QCoro::Task<bool> ArmedRulesRuntime::reload(std::vector<AutomationRule> rules) {
    return m_runtime.reload(std::move(rules));
}

QCoro::Task<bool> ArmedRulesRuntime::reload(std::vector<AutomationRule> rules, RuleStoreValidity validity) {
    return m_runtime.reload(std::move(rules), std::move(validity));
}

QCoro::Task<void> ArmedRulesRuntime::applyChangedRules(std::vector<AutomationRule> rules,
                                                       QHash<QUuid, bool> validity) {
    return m_runtime.applyChangedRules(std::move(rules), std::move(validity));
}

QCoro::Task<void> ArmedRulesRuntime::shutdown() { return m_runtime.shutdown(); }

QCoro::Task<void> ArmedRulesRuntime::notifyInitialLoadCompleted() {
    RuleRuntime& runtime = m_runtime;
    co_await runtime.notifyInitialLoadCompleted();
    if (m_armed) {
        m_armed(listeningRuleCount());
    }
}

QCoro::Task<RuleStopResult> ArmedRulesRuntime::stopRule(QUuid ruleID,
                                                        std::optional<QUuid> askingExecutionID) {
    return m_runtime.stopRule(ruleID, askingExecutionID);
}

int ArmedRulesRuntime::listeningRuleCount() const {
    int count = 0;
    for (const RuleRuntimeStatus& status : m_runtime.statuses()) {
        count += status.isListening ? 1 : 0;
    }
    return count;
}

} // namespace mivo
