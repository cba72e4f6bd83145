#include "actions/flow/rule_control_action_handler.h"

#include "engine/control/rule_control_center.h"
#include "model/catalog/action_keys.h"
#include "store/rule_control_action_error.h"

namespace mivo {

namespace {

using V = RuleLoggerLoggedValue;
using Operation = RuleControlActionHandler::Operation;

QString operationName(Operation operation) {
    switch (operation) {
    case Operation::stop:
        return QStringLiteral("stop");
    case Operation::enable:
        return QStringLiteral("enable");
    case Operation::disable:
        break;
    }
    return QStringLiteral("disable");
}

/// The target as hyphenated UUID text in either case; nothing else (no braces, no fallback to
/// the rule holding the action).
std::optional<QUuid> targetRuleID(const RuleTypedConfiguration& configuration) {
    const RuleComponentValue* value = configuration.value(QStringLiteral("targetRuleID"));
    const QString* text = value != nullptr ? value->asString() : nullptr;
    if (text == nullptr || text->size() != 36) {
        return std::nullopt;
    }
    const QUuid id = QUuid::fromString(*text);
    if (id.isNull() && *text != QStringLiteral("00000000-0000-0000-0000-000000000000")) {
        return std::nullopt;
    }
    return id;
}

RuleLoggerDetails baseDetails(Operation operation, const QUuid& target, const QString& title) {
    return {
        {QStringLiteral("operation"), V::string(operationName(operation))},
        {QStringLiteral("request"), V::string(operationName(operation))},
        {QStringLiteral("targetRuleID"), V::string(target.toString(QUuid::WithoutBraces).toUpper())},
        {QStringLiteral("targetRuleTitle"), V::string(title)},
    };
}

} // namespace

RuleControlActionHandler::RuleControlActionHandler(Operation operation, RuleControlCenter& controlCenter)
    : m_operation(operation)
    , m_controlCenter(controlCenter) {}

RuleComponentKey RuleControlActionHandler::componentKey() const {
    switch (m_operation) {
    case Operation::stop:
        return RuleComponentKey(ActionKeys::controlStopRule);
    case Operation::enable:
        return RuleComponentKey(ActionKeys::controlEnableRule);
    case Operation::disable:
        break;
    }
    return RuleComponentKey(ActionKeys::controlDisableRule);
}

QCoro::Task<RuleActionExecutionResult> RuleControlActionHandler::execute(RuleActionContext context) const {
    const std::optional<QUuid> target = targetRuleID(context.configuration);
    if (!target) {
        throw RuleControlActionError::invalidTarget();
    }
    if (m_operation == Operation::stop) {
        const RuleControlStopResult stopped =
            co_await m_controlCenter.stopRuleForControl(*target, context.executionID);
        RuleLoggerDetails details = baseDetails(m_operation, *target, stopped.title);
        details.insert_or_assign(QStringLiteral("affectedExecutionCount"),
                                 V::integer(stopped.activeRunCount));
        details.insert_or_assign(QStringLiteral("verification"),
                                 V::string(stopped.activeRunCount > 0
                                               ? QStringLiteral("cancellation_requested")
                                               : QStringLiteral("no_active_executions")));
        if (stopped.includesAskingRun) {
            co_return RuleActionExecutionResult{
                {},
                std::move(details),
                RuleActionOutcome::stopped({QStringLiteral("stopped_by_rule"), {}},
                                           RuleActionOutcome::StopScope::execution)};
        }
        const QString reason = stopped.activeRunCount > 0 ? QStringLiteral("rule_executions_stopped")
                                                          : QStringLiteral("rule_already_stopped");
        co_return RuleActionExecutionResult{
            {}, std::move(details), RuleActionOutcome::succeeded({reason, {}})};
    }

    const bool enable = m_operation == Operation::enable;
    const RuleControlEnableResult switched =
        co_await m_controlCenter.setRuleEnabledForControl(*target, enable);
    RuleLoggerDetails details = baseDetails(m_operation, *target, switched.title);
    details.insert_or_assign(QStringLiteral("enabledStateChanged"), V::boolean(switched.changed));
    details.insert_or_assign(QStringLiteral("verification"),
                             V::string(switched.changed ? QStringLiteral("enabled_state_persisted")
                                                        : QStringLiteral("enabled_state_already_matched")));
    QString reason;
    if (enable) {
        reason = switched.changed ? QStringLiteral("rule_enabled") : QStringLiteral("rule_already_enabled");
    } else {
        reason = switched.changed ? QStringLiteral("rule_disabled") : QStringLiteral("rule_already_disabled");
    }
    co_return RuleActionExecutionResult{{}, std::move(details), RuleActionOutcome::succeeded({reason, {}})};
}

} // namespace mivo
