#pragma once

#include "platform/rule_coded_error.h"

#include <QUuid>

namespace mivo {

/// Why a rule-control action (stop, enable or disable another rule) could not act.
class RuleControlActionError final : public RuleCodedError {
public:
    enum class Kind { targetUnavailable, invalidTarget, controlServiceUnavailable };

    /// Code "rule_control_target_unavailable": the rule is gone (or its deletion is pending).
    static RuleControlActionError targetUnavailable(const QUuid& ruleID);
    /// Code "rule_control_invalid_target": the action's target is not a rule identifier.
    static RuleControlActionError invalidTarget();
    /// Code "rule_control_service_unavailable": the store or the runtime is not there.
    static RuleControlActionError controlServiceUnavailable();

    Kind kind() const noexcept { return m_kind; }
    /// The rule asked for, for targetUnavailable.
    const QUuid& ruleID() const noexcept { return m_ruleID; }

    friend bool operator==(const RuleControlActionError& a, const RuleControlActionError& b) {
        return a.m_kind == b.m_kind && a.m_ruleID == b.m_ruleID;
    }

private:
    RuleControlActionError(Kind kind, QString code, QString message, QUuid ruleID = {});

    Kind m_kind;
    QUuid m_ruleID;
};

} // namespace mivo
