#pragma once

#include "store/rule_control_store.h"
#include "store/rule_store_runtime.h"

#include <QString>
#include <QUuid>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mivo {

/// What stopping a rule for a rule-control action came to.
struct RuleControlStopResult {
    QString title;
    /// The rule's active runs that the stop concerned.
    int activeRunCount = 0;
    /// Whether the asking run is one of them; it is not stopped by the request.
    bool includesAskingRun = false;

    friend bool operator==(const RuleControlStopResult&, const RuleControlStopResult&) = default;
};

/// What switching a rule for a rule-control action came to.
struct RuleControlEnableResult {
    /// The title before the change.
    QString title;
    bool changed = false;

    friend bool operator==(const RuleControlEnableResult&, const RuleControlEnableResult&) = default;
};

/// The way from the rule-control actions to the store and the runtime. The engine and its
/// handlers are built before the store exists, so the centre starts empty and the
/// application attaches both later; it holds them weakly and reports every failure as a
/// RuleControlActionError.
///
/// Main thread.
class RuleControlCenter final {
public:
    void setStore(const RuleControlStore* store);
    void setRuntime(const RuleStoreRuntime* runtime);

    /// Stops the rule's runs except the asking one. Throws RuleControlActionError:
    /// targetUnavailable without a store or such a rule, controlServiceUnavailable without a
    /// runtime.
    QCoro::Task<RuleControlStopResult> stopRuleForControl(QUuid ruleID,
                                                          std::optional<QUuid> askingExecutionID);
    /// Switches the rule through the store (saved at once). Throws RuleControlActionError:
    /// controlServiceUnavailable without a store, targetUnavailable without such a rule; and
    /// what the store's save threw, unchanged.
    QCoro::Task<RuleControlEnableResult> setRuleEnabledForControl(QUuid ruleID, bool enabled);

private:
    std::weak_ptr<RuleControlStore> m_store;
    std::weak_ptr<RuleStoreRuntime> m_runtime;
};

} // namespace mivo
