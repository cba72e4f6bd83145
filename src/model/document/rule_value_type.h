#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

namespace mivo {

/// The declared type of a parameter or variable. There is no null type: null is never the
/// declared type of anything.
enum class RuleValueType {
    application,
    array,
    boolean,
    integer,
    number,
    string,
    stringList,
    date,
    time,
    dictionary
};

QString rawName(RuleValueType type);
std::optional<RuleValueType> ruleValueTypeFromRawName(const QString& name);
/// Every case, in declaration order.
const QList<RuleValueType>& allRuleValueTypes();

inline QJsonValue toJson(RuleValueType type) { return rawName(type); }
/// Throws RuleDecodingError for anything but one of the raw names.
RuleValueType ruleValueTypeFromJson(const QJsonValue& value);

} // namespace mivo
