#include "model/catalog/action_definitions.h"

namespace mivo {

QList<RuleComponentDefinition> actionDefinitions(const RuleCatalogContext&) { return {}; }

} // namespace mivo
