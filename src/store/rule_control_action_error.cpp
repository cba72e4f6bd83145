#include "store/rule_control_action_error.h"

namespace mivo {

RuleControlActionError::RuleControlActionError(Kind kind, QString code, QString message, QUuid ruleID)
    : RuleCodedError(std::move(code), std::move(message))
    , m_kind(kind)
    , m_ruleID(ruleID) {}

RuleControlActionError RuleControlActionError::targetUnavailable(const QUuid& ruleID) {
    return {Kind::targetUnavailable, QStringLiteral("rule_control_target_unavailable"),
            QStringLiteral("The selected Rule is no longer available."), ruleID};
}

RuleControlActionError RuleControlActionError::invalidTarget() {
    return {Kind::invalidTarget, QStringLiteral("rule_control_invalid_target"),
            QStringLiteral("Choose a valid Rule.")};
}

RuleControlActionError RuleControlActionError::controlServiceUnavailable() {
    return {Kind::controlServiceUnavailable, QStringLiteral("rule_control_service_unavailable"),
            QStringLiteral("Rule control is unavailable.")};
}

} // namespace mivo
