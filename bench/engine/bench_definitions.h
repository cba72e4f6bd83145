#pragma once

#include "model/catalog/rule_component_catalog.h"

namespace mivo::bench {

/// A catalogue entry of the benchmarks' own, without parameters.
inline RuleComponentDefinition benchDefinition(RuleComponentKey key, RuleComponentKind kind, QString title) {
    RuleComponentDefinition definition;
    definition.key = std::move(key);
    definition.kind = kind;
    definition.category = RuleComponentCategory{QStringLiteral("Bench")};
    definition.title = std::move(title);
    return definition;
}

} // namespace mivo::bench
