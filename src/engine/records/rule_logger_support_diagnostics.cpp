#include "engine/records/rule_logger_support_diagnostics.h"

#include "model/json/json_coding.h"

namespace mivo {

QJsonObject RuleLoggerSupportDiagnostics::toJson() const {
    QJsonObject json{{QStringLiteral("logging"), logging.toJson()}};
    if (logReadError) {
        json.insert(QStringLiteral("logReadError"), logReadError->toJson());
    }
    return json;
}

RuleLoggerSupportDiagnostics RuleLoggerSupportDiagnostics::fromJson(const QJsonValue& json) {
    const JsonObjectReader reader(json);
    return RuleLoggerSupportDiagnostics{
        .logging = reader.read(QStringLiteral("logging"), RuleLoggerLoggingHealth::fromJson),
        .logReadError = reader.readOptional(QStringLiteral("logReadError"), RuleLoggerErrorInfo::fromJson),
    };
}

} // namespace mivo
