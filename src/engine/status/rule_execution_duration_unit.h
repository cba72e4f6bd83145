#pragma once

#include "model/configurations/rule_raw_values.h"

namespace mivo {

/// The unit of a running delay's length.
enum class RuleExecutionDurationUnit { seconds, minutes };

template <> struct RuleRawValues<RuleExecutionDurationUnit> {
    static constexpr std::pair<RuleExecutionDurationUnit, const char*> cases[] = {
        {RuleExecutionDurationUnit::seconds, "seconds"},
        {RuleExecutionDurationUnit::minutes, "minutes"},
    };
};

} // namespace mivo
