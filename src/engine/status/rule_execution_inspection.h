#pragma once

#include <QUuid>
#include <optional>

namespace mivo {

/// The run the user is inspecting.
struct RuleExecutionInspection {
    QUuid ruleID{};
    /// None when the rule had no run to show when the inspection was set.
    std::optional<QUuid> executionID{};

    friend bool operator==(const RuleExecutionInspection&, const RuleExecutionInspection&) = default;
};

} // namespace mivo
