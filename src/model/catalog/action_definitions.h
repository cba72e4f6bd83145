#pragma once

#include "model/catalog/rule_catalog_context.h"
#include "model/definitions/rule_component_definition.h"

#include <QList>

namespace mivo {

/// The built-in action definitions, in their fixed list order (the picker orders them by
/// category and sort order). Built by the catalogue, once.
QList<RuleComponentDefinition> actionDefinitions(const RuleCatalogContext& context);

} // namespace mivo
