#include "model/document/rule_value_type.h"

#include "model/json/json_coding.h"

namespace mivo {

QString rawName(RuleValueType type) {
    switch (type) {
    case RuleValueType::application:
        return QStringLiteral("application");
    case RuleValueType::array:
        return QStringLiteral("array");
    case RuleValueType::boolean:
        return QStringLiteral("boolean");
    case RuleValueType::integer:
        return QStringLiteral("integer");
    case RuleValueType::number:
        return QStringLiteral("number");
    case RuleValueType::string:
        return QStringLiteral("string");
    case RuleValueType::stringList:
        return QStringLiteral("stringList");
    case RuleValueType::date:
        return QStringLiteral("date");
    case RuleValueType::time:
        return QStringLiteral("time");
    case RuleValueType::dictionary:
        return QStringLiteral("dictionary");
    }
    Q_UNREACHABLE();
}

const QList<RuleValueType>& allRuleValueTypes() {
    static const QList<RuleValueType> all{
        RuleValueType::application, RuleValueType::array,  RuleValueType::boolean,
        RuleValueType::integer,     RuleValueType::number, RuleValueType::string,
        RuleValueType::stringList,  RuleValueType::date,   RuleValueType::time,
        RuleValueType::dictionary,
    };
    return all;
}

std::optional<RuleValueType> ruleValueTypeFromRawName(const QString& name) {
    for (RuleValueType type : allRuleValueTypes()) {
        if (rawName(type) == name) {
            return type;
        }
    }
    return std::nullopt;
}

RuleValueType ruleValueTypeFromJson(const QJsonValue& value) {
    const QString name = stringFromJson(value);
    if (const auto type = ruleValueTypeFromRawName(name)) {
        return *type;
    }
    throw RuleDecodingError(QString(), QStringLiteral("unknown value type \"%1\"").arg(name));
}

} // namespace mivo
