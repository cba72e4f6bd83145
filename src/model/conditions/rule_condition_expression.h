#pragma once

#include "model/definitions/rule_parameter_definition.h"
#include "model/document/rule_component_instance.h"
#include "model/schema/rule_value_schema.h"
#include "model/variables/rule_variable_reference.h"

#include <QDateTime>
#include <functional>
#include <optional>

namespace mivo {

/// Answers the value stored under a configuration key, or nullptr when the key is absent.
using RuleValueLookup = std::function<const RuleComponentValue*(const QString& key)>;

/// A lookup over a values map.
RuleValueLookup valueLookup(const RuleComponentValue::Dictionary& values);

// The variable reference of a condition stored flat among configuration values: "variableSource"
// (exact raw value), "variableKey" (trimmed, not blank), and for trigger and action sources
// "producerNodeID" and "producerInstanceID" (both present, UUID text). A common reference holds
// neither id key, not even as null. The key is read under its current name.

std::optional<RuleVariableReference>
variableReferenceFromConditionConfiguration(const RuleComponentValue::Dictionary& values);
std::optional<RuleVariableReference> variableReferenceFromValueLookup(const RuleValueLookup& lookup);
/// The reference of a condition instance's values, kept only when its key equals the instance's
/// key exactly.
std::optional<RuleVariableReference>
variableReferenceFromConditionInstance(const RuleComponentInstance& instance);

/// A condition: one variable compared through an operator with an optional operand. An absent
/// operand and a present null operand differ.
struct RuleConditionExpression {
    RuleVariableReference variable;
    RuleValueOperator comparisonOperator = RuleValueOperator::equals;
    std::optional<RuleComponentValue> operand;

    friend bool operator==(const RuleConditionExpression&, const RuleConditionExpression&) = default;

    /// The flat form's reference and a known "operator"; "operand" when its key is present.
    static std::optional<RuleConditionExpression>
    fromConfiguration(const RuleComponentValue::Dictionary& values);
    static std::optional<RuleConditionExpression> fromValueLookup(const RuleValueLookup& lookup);
    /// Kept only when the variable's key equals the instance's key exactly.
    static std::optional<RuleConditionExpression> fromInstance(const RuleComponentInstance& instance);

    /// The flat form: source, key and operator always, producer ids when present, "operand" only
    /// when present.
    RuleComponentValue::Dictionary configurationValues() const;

    /// The operator to evaluate with under the variable's schema: the stored one when the schema
    /// lists it; `isAnyOf` on the weekday and month sets (which list nothing else); else none.
    std::optional<RuleValueOperator> supportedOperator(const RuleValueSchema& schema) const;

    /// The six parameters that describe the flat keys: "variableSource", "variableKey",
    /// "producerNodeID", "producerInstanceID", "operator", "operand". Built once; the operand's
    /// title is in the language of that moment.
    static const QList<RuleParameterDefinition>& parameterDefinitions();
};

/// The operand an editor offers when a variable is chosen: the first option's key, else a value
/// of the schema's type; dates and times from `now` (whole seconds; a plain date is the start of
/// the local day).
RuleComponentValue defaultOperand(const RuleValueSchema& schema, const QDateTime& now);

/// Whether the operator compares with an operand (is true, is false, exists and is empty do not).
bool operatorTakesOperand(RuleValueOperator comparisonOperator);

} // namespace mivo
