#pragma once

#include "model/document/rule_component_value.h"
#include "model/schema/rule_value_schema.h"

#include <QList>
#include <QString>
#include <optional>

namespace mivo {

/// Which windows of the chosen application a window target takes.
enum class RuleWindowTargetScope { lastUsed, all };

QString rawValue(RuleWindowTargetScope scope);
/// Exact match of "last-used" or "all-windows".
std::optional<RuleWindowTargetScope> ruleWindowTargetScopeFromRawValue(const QString& text);
RuleValueOption option(RuleWindowTargetScope scope);
/// Both scopes, last used first.
QList<RuleValueOption> ruleWindowTargetScopeOptions();

/// The half-screen window positions, stored under their raw values ("left-half", ...).
enum class RuleWindowPositionPreset { leftHalf, rightHalf, topHalf, bottomHalf };

QString rawValue(RuleWindowPositionPreset preset);
/// Exact match of a raw value; nothing is trimmed.
std::optional<RuleWindowPositionPreset> ruleWindowPositionPresetFromRawValue(const QString& text);
RuleValueOption option(RuleWindowPositionPreset preset);
/// The four presets in case order.
QList<RuleValueOption> ruleWindowPositionPresetOptions();
/// The "preset" entry of a window position value, when it is a string naming a preset.
std::optional<RuleWindowPositionPreset>
ruleWindowPositionPresetFromComponentValue(const RuleComponentValue::Dictionary& entries);

} // namespace mivo
