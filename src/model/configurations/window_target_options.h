#pragma once

#include "model/configurations/rule_raw_values.h"
#include "model/document/rule_component_value.h"
#include "model/schema/rule_value_schema.h"

#include <QList>
#include <optional>

// The menu options of the window target's scope and of the window position presets.

namespace mivo {

/// Which windows of the chosen application a window target takes.
enum class RuleWindowTargetScope { lastUsed, all };

template <> struct RuleRawValues<RuleWindowTargetScope> {
    static constexpr std::pair<RuleWindowTargetScope, const char*> cases[] = {
        {RuleWindowTargetScope::lastUsed, "last-used"},
        {RuleWindowTargetScope::all, "all-windows"},
    };
};

/// The half-screen window positions, stored under their raw values ("left-half", ...).
enum class RuleWindowPositionPreset { leftHalf, rightHalf, topHalf, bottomHalf };

template <> struct RuleRawValues<RuleWindowPositionPreset> {
    static constexpr std::pair<RuleWindowPositionPreset, const char*> cases[] = {
        {RuleWindowPositionPreset::leftHalf, "left-half"},
        {RuleWindowPositionPreset::rightHalf, "right-half"},
        {RuleWindowPositionPreset::topHalf, "top-half"},
        {RuleWindowPositionPreset::bottomHalf, "bottom-half"},
    };
};

RuleValueOption option(RuleWindowTargetScope scope);
/// Both scopes, last used first.
QList<RuleValueOption> ruleWindowTargetScopeOptions();

RuleValueOption option(RuleWindowPositionPreset preset);
/// The four presets in case order.
QList<RuleValueOption> ruleWindowPositionPresetOptions();
/// The "preset" entry of a window position value, when it is a string naming a preset
/// exactly.
std::optional<RuleWindowPositionPreset>
ruleWindowPositionPresetFromComponentValue(const RuleComponentValue::Dictionary& entries);

} // namespace mivo
