#pragma once

#include "model/configurations/rule_raw_values.h"

namespace mivo {

/// Whether a capture or point target aims at a screen or at a window; stored as its raw value.
enum class RuleSpatialTargetKind { screen, window };

template <> struct RuleRawValues<RuleSpatialTargetKind> {
    static constexpr std::pair<RuleSpatialTargetKind, const char*> cases[] = {
        {RuleSpatialTargetKind::screen, "screen"},
        {RuleSpatialTargetKind::window, "window"},
    };
};

} // namespace mivo
