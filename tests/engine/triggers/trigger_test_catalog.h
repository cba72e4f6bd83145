#pragma once

#include "model/catalog/rule_component_catalog.h"
#include "model/document/rule_component_instance.h"
#include "platform/sim/simulated_clock.h"

#include <QUuid>

namespace mivo::test {

/// The built-in catalogue plus a few test triggers whose parameters show the key forms:
/// "trigger.test.xw" (x: string, w: string list), "trigger.test.filter" (filter: dictionary),
/// "trigger.test.number" (n: number) and the deprecated "trigger.test.retired".
class TriggerTestCatalog {
public:
    TriggerTestCatalog()
        : catalog(definitions(clock), clock) {}

    static RuleComponentInstance instance(const QString& key, RuleComponentValue::Dictionary values = {}) {
        return RuleComponentInstance{QUuid::createUuid(), RuleComponentKey(key),
                                     RuleComponentConfiguration{std::move(values)}};
    }

    SimulatedClock clock;
    RuleComponentCatalog catalog;

private:
    static RuleParameterDefinition parameter(const char* id, RuleValueType type) {
        RuleParameterDefinition definition;
        definition.id = QString::fromLatin1(id);
        definition.valueType = type;
        definition.schema = RuleValueSchema(type);
        return definition;
    }
    static RuleComponentDefinition trigger(const char* key, QList<RuleParameterDefinition> parameters) {
        RuleComponentDefinition definition;
        definition.key = RuleComponentKey(QString::fromLatin1(key));
        definition.kind = RuleComponentKind::trigger;
        definition.category = RuleComponentCategory{QStringLiteral("Test")};
        definition.title = definition.key.rawValue();
        definition.parameters = std::move(parameters);
        return definition;
    }
    static QList<RuleComponentDefinition> definitions(const Clock& clock) {
        QList<RuleComponentDefinition> all =
            RuleComponentCatalog::builtIn(clock, RuleCatalogContext{}, RulePlatformFeatures::all())
                .definitions();
        all.append(trigger("trigger.test.xw", {parameter("x", RuleValueType::string),
                                               parameter("w", RuleValueType::stringList)}));
        all.append(trigger("trigger.test.filter", {parameter("filter", RuleValueType::dictionary)}));
        all.append(trigger("trigger.test.number", {parameter("n", RuleValueType::number)}));
        RuleComponentDefinition retired = trigger("trigger.test.retired", {});
        retired.availability = RuleComponentAvailability::deprecated;
        all.append(retired);
        return all;
    }
};

} // namespace mivo::test
