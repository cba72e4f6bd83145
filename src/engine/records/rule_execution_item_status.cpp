#include "engine/records/rule_execution_item_status.h"

#include "engine/records/raw_value_coding.h"

namespace mivo {

bool isInProgress(RuleExecutionItemStatus status) {
    return status == RuleExecutionItemStatus::running || status == RuleExecutionItemStatus::delaying ||
           status == RuleExecutionItemStatus::waitingUntil;
}

QJsonValue ruleExecutionItemStatusToJson(RuleExecutionItemStatus status) { return rawValue(status); }

RuleExecutionItemStatus ruleExecutionItemStatusFromJson(const QJsonValue& value) {
    return rawValueFromJson<RuleExecutionItemStatus>(value);
}

} // namespace mivo
