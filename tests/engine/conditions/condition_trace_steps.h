#pragma once

#include "engine/conditions/rule_condition_handler.h"

#include <utility>
#include <vector>

namespace mivo::test {

/// One trace entry as its "step" and "status".
using TraceStep = std::pair<QString, QString>;

/// The steps of a resolution trace, in order.
inline std::vector<TraceStep> traceSteps(const RuleConditionResolutionTrace& trace) {
    std::vector<TraceStep> found;
    for (const RuleLoggerLoggedValue& entry : trace) {
        const auto& object = *entry.asObject();
        found.emplace_back(*object.at(QStringLiteral("step")).asString(),
                           *object.at(QStringLiteral("status")).asString());
    }
    return found;
}

} // namespace mivo::test
