#pragma once

#include "model/configurations/rule_raw_values.h"

namespace mivo {

/// What a log entry records. The raw values are stored in every log line.
enum class RuleLoggerEventType {
    executionStarted,
    triggerReceived,
    triggerSubscriptionEstablished,
    triggerSubscriptionFailed,
    conditionEvaluated,
    actionStarted,
    itemStatusChanged,
    actionFinished,
    executionFinished,
};

template <> struct RuleRawValues<RuleLoggerEventType> {
    static constexpr std::pair<RuleLoggerEventType, const char*> cases[] = {
        {RuleLoggerEventType::executionStarted, "execution_started"},
        {RuleLoggerEventType::triggerReceived, "trigger_received"},
        {RuleLoggerEventType::triggerSubscriptionEstablished, "trigger_subscription_established"},
        {RuleLoggerEventType::triggerSubscriptionFailed, "trigger_subscription_failed"},
        {RuleLoggerEventType::conditionEvaluated, "condition_evaluated"},
        {RuleLoggerEventType::actionStarted, "action_started"},
        {RuleLoggerEventType::itemStatusChanged, "item_status_changed"},
        {RuleLoggerEventType::actionFinished, "action_finished"},
        {RuleLoggerEventType::executionFinished, "execution_finished"},
    };
};

} // namespace mivo
