#pragma once

#include "model/definitions/rule_variable_definition.h"

#include <QString>
#include <optional>

namespace mivo::detail {

// How the built-in variable lists are written: English texts, the value type taken from the
// schema, and the values every built-in variable shares unless its table says otherwise.

/// The inline summary of every built-in variable but a few common ones.
inline QString standardVariableSummary() {
    return QStringLiteral("{subject} {source} {prefix} {operator} {operand}");
}

/// A variable with the standard summary, no operand title, no category, no permissions,
/// usage `reusableValue`, and the schema's value type.
RuleVariableDefinition definedVariable(const QString& key, const QString& title, const QString& description,
                                       const QString& conditionSubject, const RuleValueSchema& schema,
                                       bool isRequired = true,
                                       const std::optional<QString>& categoryTitle = std::nullopt);

} // namespace mivo::detail
