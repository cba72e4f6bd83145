#pragma once

#include "app/rule_store_composition.h"
#include "engine/execution/rule_executor.h"
#include "engine/runtime/rule_engine.h"
#include "engine/triggers/rule_trigger_registry.h"
#include "model/catalog/rule_platform_features.h"

#include <QSet>
#include <QStringList>

namespace mivo::test {

/// The catalogue's components that the composed engine cannot serve, each with the reason: an
/// action without its handler, a trigger without its provider, or a component shown as
/// unsupported for another reason than a platform feature the README names as missing on Linux
/// (AppleScript, Shortcuts, the Chrome and Safari automation; Mission Control where no desktop
/// shell with an overview runs).
inline QStringList unservedComponents(RuleStoreComposition& composition) {
    QSet<QString> handlers;
    for (const auto& [key, handler] : composition.engine().executor().actionRegistry().handlersByKey()) {
        handlers.insert(key.rawValue());
    }
    QSet<QString> providers;
    for (const auto& provider : composition.engine().triggerRegistry().registeredProviders()) {
        providers.insert(provider->componentKey().rawValue());
    }
    QStringList unserved;
    for (const RuleComponentDefinition& definition : composition.catalog().definitions()) {
        const QString key = definition.key.rawValue();
        if (definition.availability == RuleComponentAvailability::unsupported) {
            if (requiredPlatformFeatures(definition).isEmpty()) {
                unserved.append(key + QStringLiteral(": unsupported without a missing platform feature"));
            }
            continue;
        }
        if (definition.kind == RuleComponentKind::action && !handlers.contains(key)) {
            unserved.append(key + QStringLiteral(": no action handler"));
        } else if (definition.kind == RuleComponentKind::trigger && !providers.contains(key)) {
            unserved.append(key + QStringLiteral(": no trigger provider"));
        }
    }
    return unserved;
}

} // namespace mivo::test
