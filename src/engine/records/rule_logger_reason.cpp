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
    QString code = reader.read(QStringLiteral("code"), stringFromJson);
    RuleLoggerDetails details = reader.read(QStringLiteral("details"), ruleLoggerDetailsFromJson);
    return RuleLoggerReason{std::move(code), std::move(details)};
}

} // namespace mivo
