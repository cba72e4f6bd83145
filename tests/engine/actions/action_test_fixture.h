#pragma once

#include "engine/actions/rule_action_handler.h"
#include "engine/triggers/rule_trigger_subscription_key.h"
#include "model/catalog/action_output_variables.h"
#include "model/catalog/rule_component_catalog.h"
#include "model/catalog/trigger_keys.h"
#include "model/presentation/rule_variable_scope.h"
#include "model/schema/rule_value_schema.h"
#include "platform/sim/simulated_clock.h"
#include "support/rule_node_builder.h"

#include <QUuid>

namespace mivo::test {

inline RuleParameterDefinition testParameter(const char* id, RuleValueType type, RuleValueSchema schema,
                                             bool required = false) {
    RuleParameterDefinition parameter;
    parameter.id = QString::fromLatin1(id);
    parameter.valueType = type;
    parameter.schema = std::move(schema);
    parameter.isRequired = required;
    return parameter;
}

/// A scope of only the given common variables.
inline RuleVariableScope commonScope(QList<RuleAvailableVariable> variables) {
    RuleVariableScope scope;
    scope.commonVariables = std::move(variables);
    return scope;
}

/// The built-in components plus test actions: "action.test.echo" (a required text
/// composition "message", an optional number "count"), "action.test.guarded" (needs
/// Accessibility) and the deprecated "action.test.retired".
inline QList<RuleComponentDefinition> actionTestDefinitions(const Clock& clock) {
    QList<RuleComponentDefinition> all =
        RuleComponentCatalog::builtIn(clock, RuleCatalogContext{}, RulePlatformFeatures::all()).definitions();
    const auto action = [](const char* key) {
        RuleComponentDefinition definition;
        definition.key = RuleComponentKey(QString::fromLatin1(key));
        definition.kind = RuleComponentKind::action;
        definition.category = RuleComponentCategory{QStringLiteral("Test")};
        definition.title = definition.key.rawValue();
        return definition;
    };
    RuleComponentDefinition echo = action("action.test.echo");
    echo.parameters = {
        testParameter("message", RuleValueType::array,
                      RuleValueSchema::textOrVariableSource(RuleValueCardinality::single), true),
        testParameter("count", RuleValueType::number, RuleValueSchema(RuleValueType::number)),
    };
    all.append(echo);
    RuleComponentDefinition guarded = action("action.test.guarded");
    guarded.requiredPermissions = {RuleSystemPermissionRequirement::accessibility};
    all.append(guarded);
    RuleComponentDefinition retired = action("action.test.retired");
    retired.availability = RuleComponentAvailability::deprecated;
    all.append(retired);
    return all;
}

/// A rule whose trigger node holds two idle triggers (5 and 10 seconds), then an action node
/// with an ask-for-input producer and the running echo action, then below it a second
/// ask-for-input.
struct ActionRuleFixture {
    SimulatedClock clock;
    RuleComponentCatalog catalog{actionTestDefinitions(clock), clock};
    RuleComponentInstance firstTrigger = idleTrigger(5);
    RuleComponentInstance secondTrigger = idleTrigger(10);
    RuleComponentInstance producer = instance("action.feedback.ask-for-input");
    RuleComponentInstance running = instance("action.test.echo");
    RuleComponentInstance below = instance("action.feedback.ask-for-input");
    QUuid triggerNodeID = QUuid::createUuid();
    QUuid actionNodeID = QUuid::createUuid();
    QUuid belowNodeID = QUuid::createUuid();
    AutomationRule rule = makeRule();

    static RuleComponentInstance instance(const char* key, RuleComponentValue::Dictionary values = {}) {
        return RuleComponentInstance{QUuid::createUuid(), RuleComponentKey(QString::fromLatin1(key)),
                                     RuleComponentConfiguration{std::move(values)}};
    }

    RuleComponentInstance idleTrigger(double seconds) const {
        RuleComponentInstance trigger = *catalog.newInstance(RuleComponentKey(TriggerKeys::systemIdle));
        trigger.configuration.values.insert_or_assign(QStringLiteral("durationUnit"),
                                                      RuleComponentValue::string(QStringLiteral("seconds")));
        trigger.configuration.values.insert_or_assign(QStringLiteral("durationValue"),
                                                      RuleComponentValue::number(seconds));
        return trigger;
    }

    AutomationRule makeRule() const {
        const auto& node = test::ruleNode;
        AutomationRule made;
        made.id = QUuid::createUuid();
        made.ruleData = node(triggerNodeID, RuleNodeKind::trigger, {firstTrigger, secondTrigger},
                             {node(actionNodeID, RuleNodeKind::action, {producer, running},
                                   {node(belowNodeID, RuleNodeKind::action, {below}, {})})});
        return made;
    }

    /// The key of the idle trigger's one output.
    QString idleOutputKey() const {
        return outputVariableDefinitions(firstTrigger, RuleVariableReference::Source::trigger).first().key;
    }

    RuleVariableReference triggerReference(const RuleComponentInstance& trigger) const {
        return {RuleVariableReference::Source::trigger, triggerNodeID, trigger.id, idleOutputKey()};
    }
    RuleVariableReference actionReference(const RuleComponentInstance& action, const QUuid& nodeID,
                                          const char* key = "action.ask-for-input.input") const {
        return {RuleVariableReference::Source::action, nodeID, action.id, QString::fromLatin1(key)};
    }
    static RuleVariableReference commonReference(const char* key) {
        return {RuleVariableReference::Source::common, std::nullopt, std::nullopt, QString::fromLatin1(key)};
    }

    /// The event `trigger` fires, its output holding `idleSeconds`.
    RuleTriggerEvent eventOf(const RuleComponentInstance& trigger, double idleSeconds = 42) const {
        const RuleTriggerSubscriptionKey key = RuleTriggerSubscriptionKey::make(trigger, catalog);
        return RuleTriggerEvent{
            key.componentKey, key, clock.now(),
            RuleEventPayload{{{idleOutputKey(), RuleComponentValue::number(idleSeconds)}}},
            RuleLoggerDetails{}};
    }

    /// The running action's context in a run started by the first trigger.
    RuleActionContext context() const {
        RuleActionContext made{
            .rule = rule, .action = {running.id}, .event = eventOf(firstTrigger), .catalog = catalog};
        made.actionOutputs = std::make_shared<RuleActionOutputStore>();
        return made;
    }
};

} // namespace mivo::test
