#pragma once

#include "engine/records/rule_logger_error_info.h"
#include "engine/records/rule_logger_event_type.h"

#include <QDateTime>
#include <QUuid>

namespace mivo {

/// The write-health records keep their dates as seconds (with fraction) since 2001-01-01
/// 00:00:00 UTC, a JSON number.
double secondsSinceReferenceDate(const QDateTime& instant);
/// Throws RuleDecodingError for anything but a finite number.
QDateTime dateFromSecondsSinceReferenceDate(const QJsonValue& json);

/// The last entry the log writer could not append.
struct RuleLoggerLogWriteFailure {
    QUuid executionID{};
    RuleLoggerEventType eventType = RuleLoggerEventType::executionStarted;
    QDateTime timestamp{};
    RuleLoggerErrorInfo error{};

    QJsonObject toJson() const;
    /// Throws RuleDecodingError.
    static RuleLoggerLogWriteFailure fromJson(const QJsonValue& json);

    friend bool operator==(const RuleLoggerLogWriteFailure&, const RuleLoggerLogWriteFailure&) = default;
};

} // namespace mivo
