#include "app/armed_rules_runtime.h"

#include "model/catalog/trigger_keys.h"

#include <algorithm>

namespace mivo {

ArmedRulesRuntime::ArmedRulesRuntime(RuleRuntime& runtime, std::function<void(ArmedRules)> armed)
    : m_runtime(runtime)
    , m_armed(std::move(armed)) {}

QCoro::Task<void> ArmedRulesRuntime::shutdown() { return m_runtime.shutdown(); }

QCoro::Task<void> ArmedRulesRuntime::notifyInitialLoadCompleted() {
    RuleRuntime& runtime = m_runtime;
    co_await runtime.notifyInitialLoadCompleted();
    if (m_armed) {
        m_armed(listeningRules());
    }
}

QCoro::Task<RuleStopResult> ArmedRulesRuntime::stopRule(QUuid ruleID,
                                                        std::optional<QUuid> askingExecutionID) {
    return m_runtime.stopRule(ruleID, askingExecutionID);
}

ArmedRules ArmedRulesRuntime::listeningRules() const {
    const QString scriptKeys[] = {QString(TriggerKeys::scriptShell), QString(TriggerKeys::scriptPython),
                                  QString(TriggerKeys::scriptAppleScript)};
    const auto isScriptTrigger = [&](const RuleComponentInstance& trigger) {
        return std::ranges::find(scriptKeys, trigger.key.rawValue()) != std::end(scriptKeys);
    };
    ArmedRules armed;
    for (const RuleRuntimeStatus& status : m_runtime.statuses()) {
        if (!status.isListening) {
            continue;
        }
        ++armed.count;
        if (!armed.includesScriptCommands) {
            const SharedAutomationRule rule = m_runtime.currentRule(status.ruleID);
            armed.includesScriptCommands =
                rule && std::ranges::any_of(rule->ruleData.instances, isScriptTrigger);
        }
    }
    return armed;
}

} // namespace mivo
