#pragma once

#include "model/configurations/rule_window_target.h"
#include "model/document/rule_component_value.h"
#include "model/schema/rule_value_schema.h"

#include <QList>
#include <optional>

// The menu options of the window target's scope and of the window position presets.

namespace mivo {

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
