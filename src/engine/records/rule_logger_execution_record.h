#pragma once

#include "engine/records/rule_logger_event_type.h"

#include <QJsonObject>
#include <QUuid>

namespace mivo {

class JsonTextWriter;

/// Where a log entry stands in its run.
struct RuleLoggerExecutionRecord {
    /// The run.
    QUuid id{};
    /// The entry's number within its run, from 1.
    qint64 step = 0;
    RuleLoggerEventType type = RuleLoggerEventType::executionStarted;
    /// The recorder always writes "execution"; readers accept any text.
    QString scope{};

    QJsonObject toJson() const;
    /// Writes what `toJson` holds, as the writer writes it, without making it first.
    void writeJson(JsonTextWriter& writer) const;
    /// Throws RuleDecodingError.
    static RuleLoggerExecutionRecord fromJson(const QJsonValue& json);

    friend bool operator==(const RuleLoggerExecutionRecord&, const RuleLoggerExecutionRecord&) = default;
};

} // namespace mivo
