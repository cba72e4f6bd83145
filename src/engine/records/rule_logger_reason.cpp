#include "engine/records/rule_logger_reason.h"

#include "model/json/json_coding.h"
#include "model/json/json_writer.h"

namespace mivo {

QJsonObject RuleLoggerReason::toJson() const {
    return QJsonObject{
        {QStringLiteral("code"), code},
        {QStringLiteral("details"), ruleLoggerDetailsToJson(details)},
    };
}

void RuleLoggerReason::writeJson(JsonTextWriter& writer) const {
    // The keys of toJson, in code-point order.
    writer.beginObject();
    writer.key(QLatin1String("code"));
    writer.string(code);
    writer.key(QLatin1String("details"));
    writeRuleLoggerDetails(writer, details);
    writer.endObject();
}

RuleLoggerReason RuleLoggerReason::fromJson(const QJsonValue& json) {
    const JsonObjectReader reader(json);
    QString code = reader.read(QStringLiteral("code"), stringFromJson);
    RuleLoggerDetails details = reader.read(QStringLiteral("details"), ruleLoggerDetailsFromJson);
    return RuleLoggerReason{std::move(code), std::move(details)};
}

} // namespace mivo
