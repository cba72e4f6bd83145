#pragma once

#include "engine/records/rule_logger_event_type.h"
#include "engine/records/rule_logger_execution_result.h"
#include "engine/records/rule_logger_item.h"
#include "engine/records/rule_logger_rule_reference.h"

#include <QDateTime>
#include <QUuid>
#include <optional>

namespace mivo {

/// What a producer hands to the logger; the logger numbers it and keeps it as a stored entry.
struct RuleLoggerEntry {
    QDateTime timestamp{};
    QUuid executionID{};
    RuleLoggerEventType type = RuleLoggerEventType::executionStarted;
    RuleLoggerRuleReference rule{};
    std::optional<RuleLoggerItem> item{};
    RuleLoggerExecutionResult result = RuleLoggerExecutionResult::running();
};

} // namespace mivo
