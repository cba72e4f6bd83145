#include "model/catalog/trigger_definitions.h"

namespace mivo {

QList<RuleComponentDefinition> triggerDefinitions() {
    QList<RuleComponentDefinition> definitions;
    appendApplicationWindowTriggers(definitions);
    appendSystemSessionTriggers(definitions);
    appendDevicePowerTriggers(definitions);
    appendScheduleTriggers(definitions);
    appendInputTriggers(definitions);
    appendScriptTriggers(definitions);
    return definitions;
}

} // namespace mivo
