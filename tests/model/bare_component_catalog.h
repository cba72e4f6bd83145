#pragma once

#include "model/catalog/rule_component_catalog.h"

#include <QStringList>

namespace mivo::test {

/// A catalogue of components without parameters or permissions: instances of these keys pass
/// the instance check, so the rule-level checks can be looked at on their own.
inline RuleComponentCatalog bareComponentCatalog(const QStringList& keys, const Clock& clock) {
    QList<RuleComponentDefinition> definitions;
    for (const QString& key : keys) {
        RuleComponentDefinition definition;
        definition.key = RuleComponentKey(key);
        definition.kind = key.startsWith(QLatin1String("trigger.")) ? RuleComponentKind::trigger
                                                                    : RuleComponentKind::action;
        definition.category = RuleComponentCategory{QStringLiteral("Test")};
        definition.title = key;
        definitions.append(definition);
    }
    return RuleComponentCatalog(definitions, clock);
}

} // namespace mivo::test
