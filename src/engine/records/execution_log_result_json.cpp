#include "engine/records/execution_log_result_json.h"

#include "model/json/json_writer.h"
#include "platform/rule_coded_error.h"

namespace mivo {

std::optional<QString> executionLogResultJSON(const RuleLoggerDetails& details,
                                              const std::optional<RuleLoggerErrorInfo>& error,
                                              const std::optional<RuleLoggerReason>& reason,
                                              std::optional<qint64> durationMs) {
    using Value = RuleLoggerLoggedValue;
    RuleLoggerDetails result = details;
    if (durationMs) {
        result.try_emplace(QStringLiteral("durationMs"), Value::integer(*durationMs));
    }
    if (error) {
        result.try_emplace(QStringLiteral("error"), error->logDetails());
    }
    if (reason) {
        Value::Object reasonMembers{{QStringLiteral("code"), Value::string(reason->code)}};
        if (!reason->details.empty()) {
            reasonMembers.emplace(QStringLiteral("details"), Value::object(reason->details));
        }
        result.insert_or_assign(QStringLiteral("reason"), Value::object(std::move(reasonMembers)));
    }
    if (result.empty()) {
        return std::nullopt;
    }
    try {
        const QByteArray text = writeJson(ruleLoggerDetailsToJson(result), JsonLayout::Pretty);
        if (text.isEmpty()) {
            return std::nullopt;
        }
        return QString::fromUtf8(text);
    } catch (const RuleCodedError&) {
        return std::nullopt;
    }
}

} // namespace mivo
