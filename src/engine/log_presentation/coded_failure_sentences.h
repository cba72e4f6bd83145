#pragma once

#include "engine/records/rule_logger_logged_value.h"

#include <optional>

namespace mivo {

// Several errors carry their stable code as their message ("chrome_open_new_tab_failed"): the
// log file keeps that code as it is, and what shows a failure to the user (the log window, the
// run card, the step explanation) puts a sentence in its place, beside the code it shows as
// the classification. Texts come from the "ExecutionLogs" table, English by default. Any thread.

/// The sentence for a failure of `stableCode` whose message is only that code; none for a
/// code without one. `details` are the error's logged details, which tell apart the causes of
/// one code (keys still held, or no synthetic input at all) and name the browser that answered
/// a Chrome action ("Chromium" in place of "Google Chrome").
std::optional<QString> codedFailureSentence(const QString& stableCode, const RuleLoggerDetails& details);

/// The message a user reads for a failure: `message`, or the sentence of `stableCode` when the
/// message is nothing but that code (white space aside) and the code has one.
QString shownFailureMessage(const std::optional<QString>& stableCode, const QString& message,
                            const RuleLoggerDetails& details);

} // namespace mivo
