#pragma once

#include "model/catalog/rule_component_catalog.h"
#include "model/catalog/trigger_keys.h"
#include "platform/sim/simulated_clock.h"
#include "rule_document_fixtures.h"
#include "test_values.h"

namespace mivo::test {

/// A small catalogue of the components the scope tests place in rules, standing in for the
/// built-in one, whose actions are defined elsewhere.
class VariableTestCatalog {
public:
    VariableTestCatalog()
        : catalog(definitions(), clock) {}

    SimulatedClock clock;
    RuleComponentCatalog catalog;

private:
    static RuleComponentDefinition component(const char* key, RuleComponentKind kind, const char* title) {
        RuleComponentDefinition definition;
        definition.key = RuleComponentKey(QString::fromLatin1(key));
        definition.kind = kind;
        definition.category = RuleComponentCategory{QStringLiteral("Test")};
        definition.title = QString::fromLatin1(title);
        definition.description = definition.title + QLatin1Char('.');
        return definition;
    }
    static QList<RuleComponentDefinition> definitions() {
        using Kind = RuleComponentKind;
        return {
            component(TriggerKeys::appLaunch.data(), Kind::trigger, "Application Launched"),
            component(TriggerKeys::focusedWindowChanged.data(), Kind::trigger, "Focused Window Changed"),
            component(TriggerKeys::inputHotKeyPressed.data(), Kind::trigger, "Hotkey Pressed"),
            component(TriggerKeys::systemLogin.data(), Kind::trigger, "User Logged In"),
            component("action.file.copy", Kind::action, "Copy File"),
            component("action.folder.create", Kind::action, "Create Folder"),
            component("action.control.delay", Kind::action, "Delay"),
            component("action.variable.set-custom", Kind::action, "Set Custom Variable"),
            component("action.image.capture-screen-or-window", Kind::action, "Capture Screen or Window"),
        };
    }
};

inline RuleComponentInstance instance(int id, const char* key, const char* values = "{}") {
    return {uuid(id), RuleComponentKey(QString::fromLatin1(key)), {*value(values).asDictionary()}};
}

inline RuleNode withInstances(RuleNode node, std::vector<RuleComponentInstance> instances) {
    node.instances = std::move(instances);
    return node;
}

} // namespace mivo::test
