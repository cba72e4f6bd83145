#include "engine/records/rule_logger_item.h"

#include "engine/records/raw_value_coding.h"

namespace mivo {

QJsonObject RuleLoggerItem::toJson() const {
    QJsonObject json{
        {QStringLiteral("kind"), rawValue(kind)},
        {QStringLiteral("key"), key},
        {QStringLiteral("title"), title},
        {QStringLiteral("details"), ruleLoggerDetailsToJson(details)},
    };
    if (nodeID) {
        json.insert(QStringLiteral("nodeID"), uuidText(*nodeID));
    }
    if (nodeTitle) {
        json.insert(QStringLiteral("nodeTitle"), *nodeTitle);
    }
    if (instanceID) {
        json.insert(QStringLiteral("instanceID"), uuidText(*instanceID));
    }
    if (summary) {
        json.insert(QStringLiteral("summary"), *summary);
    }
    if (index) {
        json.insert(QStringLiteral("index"), *index);
    }
    return json;
}

RuleLoggerItem RuleLoggerItem::fromJson(const QJsonValue& json) {
    const JsonObjectReader reader(json);
    return RuleLoggerItem{
        .kind = reader.read(QStringLiteral("kind"), rawValueFromJson<RuleLoggerItemKind>),
        .nodeID = reader.readOptional(QStringLiteral("nodeID"), uuidFromJson),
        .nodeTitle = reader.readOptional(QStringLiteral("nodeTitle"), stringFromJson),
        .instanceID = reader.readOptional(QStringLiteral("instanceID"), uuidFromJson),
        .key = reader.read(QStringLiteral("key"), stringFromJson),
        .title = reader.read(QStringLiteral("title"), stringFromJson),
        .summary = reader.readOptional(QStringLiteral("summary"), stringFromJson),
        .index = reader.readOptional(QStringLiteral("index"), integerFromJson),
        .details = reader.read(QStringLiteral("details"), ruleLoggerDetailsFromJson),
    };
}

} // namespace mivo
