#pragma once

#include "engine/records/rule_execution_item_status.h"
#include "engine/records/rule_logger_logged_value.h"
#include "engine/records/rule_logger_stored_entry.h"

#include <optional>

namespace mivo {

// What the log window and the run inspection show of a stored entry: its title, the item
// status it stands for, why a condition failed, the text of a logged value, its time. Pure
// functions of the entry; they never fail, and read whatever shape a details map has (an entry
// of another version of the program shows what can be read). Texts are English, except the
// entry titles ("ExecutionLogs" table) and the word for a redacted value ("RuleCopy" table).
// Any thread.

/// Why a condition entry failed, from its item's details: the recorded error's message, the
/// sentence for its failure reason, or what it needed and received. None for a condition that
/// did not fail (details without "passed" false and without "error").
std::optional<QString> conditionFailureExplanation(const RuleLoggerDetails& details);

/// The text with every run of white space (line breaks included) made one space, trimmed;
/// none when nothing is left.
std::optional<QString> collapsedWhitespaceText(const QString& text);

/// A value as one line for a sentence; none for a redacted value (its summary, or the word for
/// a redacted value), whose content the user cannot be shown.
std::optional<QString> loggedValueExplanation(const RuleLoggerLoggedValue& value);

/// A value as the user reads it: texts as they are, numbers with two decimals, a redaction
/// summary as the word for a redacted value, an application by its name, other objects as
/// "key: value" pairs in key order, arrays as their elements, null as "-". Nested values are
/// shown the same way.
QString loggedValueDisplayText(const RuleLoggerLoggedValue& value);

/// The status of the item an entry is about: the item's recorded "itemStatus", else what the
/// entry's event implies; none for run-level and status-change entries without one.
std::optional<RuleExecutionItemStatus> itemStatus(const RuleLoggerStoredEntry& entry);

/// The item's recorded "itemStatusExplanation", trimmed; none when missing or blank.
std::optional<QString> itemStatusExplanation(const RuleLoggerStoredEntry& entry);

/// The entry's title in the user's language ("Action finished"); a status change is titled by
/// its item's kind and status ("Action waiting", "Condition skipped").
QString executionLogEventTitle(const RuleLoggerStoredEntry& entry);

/// Seconds with exactly three decimals: "09:26:53.5" gives "09:26:53.500", "09:26:53"
/// gives "09:26:53.000".
QString threeDecimalSecondsText(const QString& text);

/// The entry's time of day with milliseconds ("09:26:53.500"); the timestamp unchanged when
/// it has no time part.
QString timeOfDayText(const RuleLoggerStoredEntry& entry);

/// The entry's timestamp with three decimals of seconds ("2025-03-14 09:26:53.500 +01:00");
/// unchanged when it has no time part.
QString paddedTimestampText(const RuleLoggerStoredEntry& entry);

} // namespace mivo
