#pragma once

#include "engine/records/rule_logger_entry.h"
#include "engine/records/rule_logger_execution_record.h"
#include "engine/records/rule_logger_timestamp_formatter.h"

#include <QByteArray>

namespace mivo {

/// One line of the execution log.
struct RuleLoggerStoredEntry {
    /// "yyyy-MM-dd HH:mm:ss.SSS ZZZZZ" (RuleLoggerTimestampFormatter).
    QString timestamp{};
    RuleLoggerExecutionRecord execution;
    RuleLoggerRuleReference rule{};
    std::optional<RuleLoggerItem> item{};
    RuleLoggerExecutionResult result = RuleLoggerExecutionResult::running();

    /// The stored form of `entry` as step `step` of its run, in the scope "execution".
    static RuleLoggerStoredEntry
    make(RuleLoggerEntry entry, qint64 step,
         const RuleLoggerTimestampFormatter& formatter = RuleLoggerTimestampFormatter::shared());

    /// The log file's line, without its line feed: compact, the top-level members in the
    /// order timestamp, execution, rule, item (left out when absent), result, every nested
    /// object's keys sorted. Throws RuleCodedError "json_non_finite_number" when a detail holds
    /// a NaN or an infinity (nothing is written for such an entry).
    QByteArray jsonLine() const;

    /// The same five members as an object (for writers that sort every level).
    QJsonObject toJson() const;
    /// Members in any order; unknown ones ignored, optional ones may be null. Throws
    /// RuleDecodingError.
    static RuleLoggerStoredEntry fromJson(const QJsonValue& json);
    /// One line of the log file. Throws RuleDecodingError for text that is not one object.
    static RuleLoggerStoredEntry fromJsonLine(const QByteArray& line);
};

} // namespace mivo
