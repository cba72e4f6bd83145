#pragma once

#include "model/configurations/rule_raw_values.h"
#include "model/schema/rule_value_schema.h"

namespace mivo {

/// Whether a capture or point target aims at a screen or at a window; stored as its raw value.
enum class RuleSpatialTargetKind { screen, window };

template <> struct RuleRawValues<RuleSpatialTargetKind> {
    static constexpr std::pair<RuleSpatialTargetKind, const char*> cases[] = {
        {RuleSpatialTargetKind::screen, "screen"},
        {RuleSpatialTargetKind::window, "window"},
    };
};

/// The kind's menu option: key the raw value, title "Screen" or "Window", sentence title the
/// raw value.
RuleValueOption option(RuleSpatialTargetKind kind);

} // namespace mivo
