#pragma once

#include "model/variables/rule_variable_reference.h"

#include <QString>
#include <optional>

namespace mivo {

struct RuleVariableScope;

/// How a window target taken from a variable is shown: its title, whether a window variable was
/// found for it, and the help texts for a missing variable or one that has a value only when its
/// own trigger runs.
struct RuleSpatialWindowTargetPresentation {
    QString title;
    bool isConfigured = false;
    /// A reference is set but names no window variable.
    bool isUnavailable = false;
    std::optional<QString> unavailableHelp;
    std::optional<QString> availabilityHelp;

    /// A reference to a common window variable counts as configured even where the scope holds
    /// no common variables; trigger and action references must be in the scope.
    static RuleSpatialWindowTargetPresentation resolve(const std::optional<RuleVariableReference>& reference,
                                                       const RuleVariableScope& scope);

    friend bool operator==(const RuleSpatialWindowTargetPresentation&,
                           const RuleSpatialWindowTargetPresentation&) = default;
};

} // namespace mivo
