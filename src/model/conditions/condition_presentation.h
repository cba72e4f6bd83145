#pragma once

#include "model/definitions/rule_component_support_state.h"
#include "model/schema/rule_value_schema.h"

#include <QSet>
#include <QString>
#include <optional>

namespace mivo {

/// The placeholder names a condition's sentence template may use: "subject", "source",
/// "prefix", "operator", "operand". A template with any other name gives no sentence.
const QSet<QString>& conditionTemplatePlaceholders();

/// What kind of value the operand of a condition on `schema` is ("Number", "Date and Time",
/// "Regular Expression" for `matchesRegex` on any schema), localised.
QString operandKindTitle(std::optional<RuleValueOperator> comparisonOperator, const RuleValueSchema& schema);

/// Whether the sentence puts "is" before the operator phrase ("is less than", "is true"); never
/// for (in)equality, whose phrases on dates and times already read "is" / "is not".
bool needsConditionPrefix(const RuleValueSchema& schema, RuleValueOperator comparisonOperator);

/// The texts of a condition instance that holds no readable condition (its values name no
/// variable, another variable than its key, or an unknown operator).
RuleComponentUnavailablePresentation unreadableConditionPresentation();

} // namespace mivo
