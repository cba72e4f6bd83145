#pragma once

#include "model/document/rule_component_value.h"

#include <QString>
#include <optional>
#include <variant>

namespace mivo {

// The configuration of the typed-text trigger (TriggerKeys::inputTextTyped): the target text
// under "strings" and the case mode under "matchCase". Read here once for the trigger's
// subscription key and for the self-triggering check.

enum class TypedStringMatchCase { exact, ignore };

/// Why "strings" holds no usable target.
enum class TypedStringTargetProblem { unavailable, empty };

/// The target trimmed of white space and line breaks at both ends, or why there is none:
/// `unavailable` when "strings" is missing or not a `string`, `empty` when it is blank.
std::variant<QString, TypedStringTargetProblem>
typedStringTarget(const RuleComponentValue::Dictionary& values);

/// "exact" or "ignore", compared exactly; none for anything else or a missing value.
std::optional<TypedStringMatchCase> typedStringMatchCase(const RuleComponentValue::Dictionary& values);

/// "exact" or "ignore".
QString rawValue(TypedStringMatchCase matchCase);

} // namespace mivo
