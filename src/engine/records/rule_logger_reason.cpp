#include "engine/records/rule_logger_reason.h"

#include "model/json/json_coding.h"

namespace mivo {

QJsonObject RuleLoggerReason::toJson() const {
    return QJsonObject{
        {QStringLiteral("code"), code},
        {QStringLiteral("details"), ruleLoggerDetailsToJson(details)},
    };
}

RuleLoggerReason RuleLoggerReason::fromJson(const QJsonValue& json) {
    const JsonObjectReader reader(json);
    return RuleLoggerReason{
        .code = reader.read(QStringLiteral("code"), stringFromJson),
        .details = reader.read(QStringLiteral("details"), ruleLoggerDetailsFromJson),
    };
}

} // namespace mivo
