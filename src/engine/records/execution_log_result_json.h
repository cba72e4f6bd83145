#pragma once

#include "engine/records/rule_logger_error_info.h"
#include "engine/records/rule_logger_reason.h"

#include <optional>

namespace mivo {

/// The indented JSON text the log window shows for a logged item: its details with the
/// duration ("durationMs") and the error's compact form ("error") added unless the details hold
/// them already, and the reason ("reason": code, and its details when there are any) put in
/// place of any reason there. None when nothing is left to show or the map cannot be written
/// (a NaN or infinity in it).
std::optional<QString> executionLogResultJSON(const RuleLoggerDetails& details,
                                              const std::optional<RuleLoggerErrorInfo>& error,
                                              const std::optional<RuleLoggerReason>& reason,
                                              std::optional<qint64> durationMs);

} // namespace mivo
