#pragma once

#include "model/configurations/rule_raw_values.h"
#include "model/json/json_coding.h"

namespace mivo {

/// Reads an enumeration stored as one of its raw values; throws RuleDecodingError for a value
/// that is not a string or names no case.
template <typename E> E rawValueFromJson(const QJsonValue& value) {
    const QString text = stringFromJson(value);
    if (const std::optional<E> result = fromRawValue<E>(text)) {
        return *result;
    }
    throw RuleDecodingError(QString(), QStringLiteral("unknown value \"%1\"").arg(text));
}

} // namespace mivo
