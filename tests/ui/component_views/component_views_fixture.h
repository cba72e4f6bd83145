#pragma once

#include "model/catalog/rule_component_catalog.h"
#include "model/conditions/rule_condition_expression.h"
#include "platform/sim/memory_settings.h"
#include "platform/sim/simulated_clipboard.h"
#include "platform/sim/simulated_clock.h"
#include "platform/sim/simulated_workspace.h"
#include "ui/component_views/rule_component_view_services.h"
#include "ui/controls/text/rule_text_undo_grouping.h"
#include "ui/value_editing/rule_component_parameter_bindings.h"

#include <QStringList>
#include <vector>

namespace mivo::test {

/// The services of the component views over simulated ones, with a rule list the test fills.
struct ComponentViewsFixture {
    SimulatedClock clock;
    MemorySettings settings;
    SimulatedWorkspace workspace{clock};
    SimulatedClipboard clipboard;
    RuleComponentCatalog catalog =
        RuleComponentCatalog::builtIn(clock, RuleCatalogContext{}, RulePlatformFeatures::all());
    std::vector<AutomationRule> rules;
    std::vector<RuleGroup> groups;
    /// Announces a change of `rules` or `groups` to the views.
    QObject ruleChanges;
    RuleComponentViewServices services;

    ComponentViewsFixture() {
        services.catalog = &catalog;
        services.clock = &clock;
        services.settings = &settings;
        services.workspace = &workspace;
        services.clipboard = &clipboard;
        services.programPath = QStringLiteral("/opt/mivo/bin/mivo");
        services.inlineControls.clock = &clock;
        services.inlineControls.settings = &settings;
        services.rules.rules = [this] {
            return rules;
        };
        services.rules.groups = [this] {
            return groups;
        };
        services.rules.subscribe = [this](QObject* context, std::function<void()> onChange) {
            return QObject::connect(&ruleChanges, &QObject::objectNameChanged, context, std::move(onChange));
        };
    }
    void announceRuleChange() { ruleChanges.setObjectName(ruleChanges.objectName() + QLatin1Char('x')); }
};

/// An instance held by the test, counting the writes that reach it.
struct HeldInstance {
    RuleComponentInstance instance;
    int writes = 0;

    RuleInstanceBinding binding() {
        return {[this] { return instance; },
                [this](const RuleComponentInstance& next) {
                    ++writes;
                    instance = next;
                }};
    }
    const RuleComponentValue* entry(const QString& key) const {
        const auto found = instance.configuration.values.find(key);
        return found == instance.configuration.values.end() ? nullptr : &found->second;
    }
    QStringList keys() const {
        QStringList result;
        for (const auto& [key, value] : instance.configuration.values) {
            result << key;
        }
        return result;
    }
};

/// Records the undo groupings a view runs: their keys and the writes made inside each.
struct UndoGroupingRecorder {
    QStringList keys;
    QList<int> writesPerGroup;
    HeldInstance* held = nullptr;

    RuleTextUndoGroupingAction action() {
        return RuleTextUndoGroupingAction([this](const QString& key, const std::function<void()>& body) {
            keys << key;
            const int before = held ? held->writes : 0;
            body();
            writesPerGroup << (held ? held->writes - before : 0);
        });
    }
};

inline RuleComponentInstance instanceOf(const QString& key, RuleComponentValue::Dictionary values = {}) {
    RuleComponentInstance instance;
    instance.id = QUuid(QStringLiteral("00000000-0000-0000-0000-0000000000aa"));
    instance.key = RuleComponentKey(key);
    instance.configuration.values = std::move(values);
    return instance;
}

/// A common variable of `schema`, keyed `key`, that conditions can test.
inline RuleAvailableVariable commonVariable(const QString& key, const QString& title,
                                            RuleValueSchema schema) {
    RuleAvailableVariable variable;
    variable.reference.source = RuleVariableReference::Source::common;
    variable.reference.key = key;
    variable.title = title;
    variable.conditionSubject = title;
    variable.inlineSummary = QStringLiteral("{subject} {prefix} {operator} {operand}");
    variable.schema = std::move(schema);
    return variable;
}

/// A condition instance on `variable` with `op` and `operand`.
inline RuleComponentInstance conditionOn(const RuleVariableReference& variable, RuleValueOperator op,
                                         std::optional<RuleComponentValue> operand) {
    RuleConditionExpression expression;
    expression.variable = variable;
    expression.comparisonOperator = op;
    expression.operand = std::move(operand);
    return instanceOf(variable.key, expression.configurationValues());
}

} // namespace mivo::test
