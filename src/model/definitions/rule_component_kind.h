#pragma once

#include "model/document/rule_enumerations.h"

#include <QHashFunctions>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

namespace mivo {

// The small enumerations of component definitions. Each is stored as its exact,
// case-sensitive raw value; any other text converts to no value.

/// What a component is: a rule's trigger, a condition, or an action.
enum class RuleComponentKind { trigger, condition, action };

/// Whether a component is still offered. Unsupported and deprecated components stay
/// resolvable so that stored rules holding them load and explain themselves.
enum class RuleComponentAvailability { available, unsupported, deprecated };

/// Where a variable may be used: anywhere a value can come from a variable, or only as the
/// subject of a condition.
enum class RuleVariableUsage { reusableValue, conditionOnly };

QString rawValue(RuleComponentKind kind);
QString rawValue(RuleComponentAvailability availability);
QString rawValue(RuleVariableUsage usage);

std::optional<RuleComponentKind> ruleComponentKindFromRawValue(const QString& text);
std::optional<RuleComponentAvailability> ruleComponentAvailabilityFromRawValue(const QString& text);
std::optional<RuleVariableUsage> ruleVariableUsageFromRawValue(const QString& text);

/// trigger, condition, action.
const QList<RuleComponentKind>& allRuleComponentKinds();

/// The node kind that holds components of a kind, and back.
RuleNodeKind ruleNodeKind(RuleComponentKind kind);
RuleComponentKind ruleComponentKind(RuleNodeKind kind);

/// Throw RuleDecodingError for anything but one of the raw values.
RuleComponentKind ruleComponentKindFromJson(const QJsonValue& json);
RuleComponentAvailability ruleComponentAvailabilityFromJson(const QJsonValue& json);
RuleVariableUsage ruleVariableUsageFromJson(const QJsonValue& json);

/// The picker category of a component, named by its English title ("Input", "Windows").
/// The catalogue ranks categories; two categories are the same when their texts are.
struct RuleComponentCategory {
    QString rawValue;

    QJsonValue toJson() const { return rawValue; }
    /// A JSON string. Throws RuleDecodingError.
    static RuleComponentCategory fromJson(const QJsonValue& json);

    friend bool operator==(const RuleComponentCategory&, const RuleComponentCategory&) = default;
};

inline size_t qHash(const RuleComponentCategory& category, size_t seed = 0) noexcept {
    return qHash(category.rawValue, seed);
}

} // namespace mivo
