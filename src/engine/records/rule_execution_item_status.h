#pragma once

#include "model/configurations/rule_raw_values.h"

#include <QJsonValue>

namespace mivo {

/// The state of one item (a component instance in a node) in one run. Log lines store the raw
/// value, so the texts below are a stored format.
enum class RuleExecutionItemStatus {
    running,
    delaying,
    waitingUntil,
    stopped,
    cancelled,
    succeeded,
    skipped,
    notReached,
    failed,
};

template <> struct RuleRawValues<RuleExecutionItemStatus> {
    static constexpr std::pair<RuleExecutionItemStatus, const char*> cases[] = {
        {RuleExecutionItemStatus::running, "running"},
        {RuleExecutionItemStatus::delaying, "delaying"},
        {RuleExecutionItemStatus::waitingUntil, "waiting_until"},
        {RuleExecutionItemStatus::stopped, "stopped"},
        {RuleExecutionItemStatus::cancelled, "cancelled"},
        {RuleExecutionItemStatus::succeeded, "succeeded"},
        {RuleExecutionItemStatus::skipped, "skipped"},
        {RuleExecutionItemStatus::notReached, "not_reached"},
        {RuleExecutionItemStatus::failed, "failed"},
    };
};

/// `running`, `delaying` and `waitingUntil`: the item has not ended yet.
bool isInProgress(RuleExecutionItemStatus status);

/// The raw value as a JSON string; reading throws RuleDecodingError for any other text.
QJsonValue ruleExecutionItemStatusToJson(RuleExecutionItemStatus status);
RuleExecutionItemStatus ruleExecutionItemStatusFromJson(const QJsonValue& value);

} // namespace mivo
