#include "engine/records/rule_logger_item.h"

#include "engine/records/raw_value_coding.h"
#include "model/json/json_writer.h"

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

void RuleLoggerItem::writeJson(JsonTextWriter& writer) const {
    // The keys of toJson, in code-point order.
    writer.beginObject();
    writer.key(QLatin1String("details"));
    writeRuleLoggerDetails(writer, details);
    if (index) {
        writer.key(QLatin1String("index"));
        writer.integer(*index);
    }
    if (instanceID) {
        writer.key(QLatin1String("instanceID"));
        writer.string(uuidText(*instanceID));
    }
    writer.key(QLatin1String("key"));
    writer.string(key);
    writer.key(QLatin1String("kind"));
    writer.string(rawValue(kind));
    if (nodeID) {
        writer.key(QLatin1String("nodeID"));
        writer.string(uuidText(*nodeID));
    }
    if (nodeTitle) {
        writer.key(QLatin1String("nodeTitle"));
        writer.string(*nodeTitle);
    }
    if (summary) {
        writer.key(QLatin1String("summary"));
        writer.string(*summary);
    }
    writer.key(QLatin1String("title"));
    writer.string(title);
    writer.endObject();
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
