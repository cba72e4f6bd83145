#pragma once

#include "engine/runtime/rule_runtime.h"
#include "platform/uuid_key.h"

#include <functional>

namespace mivo {

/// The rules listening once the initial load has armed them.
struct ArmedRules {
    int count = 0;
    /// Whether one of them has a script-command trigger, which no command reaches before the
    /// session bus name is held.
    bool includesScriptCommands = false;
};

/// The runtime as the store's coordinator sees it, passed through unchanged, except that the
/// end of the initial load is announced with the rules then listening: the first reload after
/// the load has reconciled every provider by the time the coordinator tells the providers that
/// loading is over.
class ArmedRulesRuntime final : public RuleStoreRuntime {
public:
    ArmedRulesRuntime(RuleRuntime& runtime, std::function<void(ArmedRules)> armed);

    QCoro::Task<bool> apply(RuleHandOver handOver) override { return m_runtime.apply(std::move(handOver)); }
    QCoro::Task<void> shutdown() override;
    bool isStopping() const override { return m_runtime.isStopping(); }
    std::vector<AutomationRule> currentRules() const override { return m_runtime.currentRules(); }
    std::optional<QString> loadedPermissionSignature() const override {
        return m_runtime.loadedPermissionSignature();
    }
    QCoro::Task<void> notifyInitialLoadCompleted() override;
    QCoro::Task<RuleStopResult> stopRule(QUuid ruleID, std::optional<QUuid> askingExecutionID) override;
    void applyClearStatuses(UuidSet ruleIDs) override { m_runtime.applyClearStatuses(std::move(ruleIDs)); }

    /// The enabled rules that listen to their trigger now.
    ArmedRules listeningRules() const;

private:
    RuleRuntime& m_runtime;
    std::function<void(ArmedRules)> m_armed;
};

} // namespace mivo
