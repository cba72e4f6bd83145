#pragma once

#include "model/definitions/rule_component_definition.h"

#include <QList>

namespace mivo {

/// The 42 built-in trigger definitions in their fixed list order: application and window,
/// system session and display, device, network and power, schedule, input, script. The
/// picker orders them by category and sort order.
QList<RuleComponentDefinition> triggerDefinitions();

// The families, in list order; each appends its definitions.
void appendApplicationWindowTriggers(QList<RuleComponentDefinition>& definitions);
void appendSystemSessionTriggers(QList<RuleComponentDefinition>& definitions);
void appendDevicePowerTriggers(QList<RuleComponentDefinition>& definitions);
void appendScheduleTriggers(QList<RuleComponentDefinition>& definitions);
void appendInputTriggers(QList<RuleComponentDefinition>& definitions);
void appendScriptTriggers(QList<RuleComponentDefinition>& definitions);

} // namespace mivo
