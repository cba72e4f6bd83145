#pragma once

#include "model/document/automation_rule.h"
#include "store/weak_anchor.h"

#include <QUuid>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mivo {

/// The store as the rule-control actions reach it: look a rule up, and switch it with an
/// immediate save. The engine sits above the store and keeps only a weak reference to it.
///
/// Main thread: every call is made there.
class RuleControlStore {
public:
    virtual ~RuleControlStore() = default;

    virtual std::optional<AutomationRule> rule(const QUuid& ruleID) const = 0;
    /// Switches the rule, saves at once and hands every rule to the runtime. False when the
    /// rule already had that state. Throws RuleControlActionError when no rule has the
    /// identifier, and what the save threw, after putting the rule back.
    virtual QCoro::Task<bool> enableRuleFromControl(QUuid ruleID, bool enabled) = 0;

    /// Empty once the store is gone.
    std::weak_ptr<RuleControlStore> controlReference() const { return m_controlAnchor.reference(); }

private:
    WeakAnchor<RuleControlStore> m_controlAnchor{this};
};

} // namespace mivo
