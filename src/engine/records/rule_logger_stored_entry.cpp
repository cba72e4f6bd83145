#include "engine/records/rule_logger_stored_entry.h"

#include "model/json/json_coding.h"
#include "model/json/json_writer.h"

#include <QJsonDocument>

namespace mivo {

namespace {

const QString kTimestampKey = QStringLiteral("timestamp");
const QString kExecutionKey = QStringLiteral("execution");
const QString kRuleKey = QStringLiteral("rule");
const QString kItemKey = QStringLiteral("item");
const QString kResultKey = QStringLiteral("result");

} // namespace

RuleLoggerStoredEntry RuleLoggerStoredEntry::make(RuleLoggerEntry entry, qint64 step,
                                                  const RuleLoggerTimestampFormatter& formatter) {
    return RuleLoggerStoredEntry{
        .timestamp = formatter.format(entry.timestamp),
        .execution =
            RuleLoggerExecutionRecord{
                .id = entry.executionID,
                .step = step,
                .type = entry.type,
                .scope = QStringLiteral("execution"),
            },
        .rule = std::move(entry.rule),
        .item = std::move(entry.item),
        .result = std::move(entry.result),
    };
}

QByteArray RuleLoggerStoredEntry::jsonLine() const {
    // The fixed top-level order; each record writes its own members in code-point order.
    JsonTextWriter writer(JsonLayout::Compact, 1024);
    writer.beginObject();
    writer.key(kTimestampKey);
    writer.string(timestamp);
    writer.key(kExecutionKey);
    execution.writeJson(writer);
    writer.key(kRuleKey);
    rule.writeJson(writer);
    if (item) {
        writer.key(kItemKey);
        item->writeJson(writer);
    }
    writer.key(kResultKey);
    result.writeJson(writer);
    writer.endObject();
    return writer.take();
}

QJsonObject RuleLoggerStoredEntry::toJson() const {
    QJsonObject json{
        {kTimestampKey, timestamp},
        {kExecutionKey, execution.toJson()},
        {kRuleKey, rule.toJson()},
        {kResultKey, result.toJson()},
    };
    if (item) {
        json.insert(kItemKey, item->toJson());
    }
    return json;
}

RuleLoggerStoredEntry RuleLoggerStoredEntry::fromJson(const QJsonValue& json) {
    const JsonObjectReader reader(json);
    return RuleLoggerStoredEntry{
        .timestamp = reader.read(kTimestampKey, stringFromJson),
        .execution = reader.read(kExecutionKey, RuleLoggerExecutionRecord::fromJson),
        .rule = reader.read(kRuleKey, RuleLoggerRuleReference::fromJson),
        .item = reader.readOptional(kItemKey, RuleLoggerItem::fromJson),
        .result = reader.read(kResultKey, RuleLoggerExecutionResult::fromJson),
    };
}

RuleLoggerStoredEntry RuleLoggerStoredEntry::fromJsonLine(const QByteArray& line) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError) {
        throw RuleDecodingError(QString(), QStringLiteral("not JSON: %1").arg(error.errorString()));
    }
    if (!document.isObject()) {
        throw RuleDecodingError(QString(), QStringLiteral("expected an object"));
    }
    return fromJson(document.object());
}

} // namespace mivo
