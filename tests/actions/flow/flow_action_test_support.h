#pragma once

#include "actions/input/input_action_test_support.h"
#include "engine/actions/rule_action_handler.h"
#include "model/configurations/rule_text_composition.h"
#include "platform/sim/simulated_clock.h"
#include "support/rule_node_builder.h"

#include <QHash>
#include <memory>

namespace mivo::test {

/// The common variables a flow test sets; shared with the contexts made from it, so a test can
/// change a value while an action runs.
using CommonValues = std::shared_ptr<QHash<QString, RuleComponentValue>>;

/// A context whose rule holds `key` with `values` as its one action under a trigger, the common
/// variables read from `common` and every permission granted.
inline RuleActionContext flowContext(const RuleComponentCatalog& catalog, const char* key,
                                     RuleComponentValue::Dictionary values, CommonValues common = {},
                                     QUuid instanceID = QUuid::createUuid()) {
    RuleComponentInstance instance{instanceID, RuleComponentKey(QString::fromUtf8(key)),
                                   RuleComponentConfiguration{values}};
    RuleActionContext context = inputActionContext(catalog, std::move(values));
    context.rule.id = QUuid::createUuid();
    context.rule.ruleData = ruleNode(QUuid::createUuid(), RuleNodeKind::trigger, {},
                                     {ruleNode(QUuid::createUuid(), RuleNodeKind::action, {instance}, {})});
    context.action.id = instance.id;
    context.commonVariableResolver.valueProvider =
        [common](const QString& name, const QDateTime&) -> std::optional<RuleComponentValue> {
        if (!common || !common->contains(name)) {
            return std::nullopt;
        }
        return common->value(name);
    };
    context.permissions.unsatisfied = [](const QList<RuleSystemPermissionRequirement>&) {
        return QList<RuleSystemPermissionState>{};
    };
    return context;
}

inline RuleVariableReference commonReference(const char* key) {
    return {RuleVariableReference::Source::common, std::nullopt, std::nullopt, QString::fromUtf8(key)};
}

/// {"source": "variable", "variable": reference}.
inline RuleComponentValue sourcedVariable(const RuleVariableReference& reference) {
    return RuleComponentValue::dictionary(
        {{QStringLiteral("source"), RuleComponentValue::string(QStringLiteral("variable"))},
         {QStringLiteral("variable"), RuleVariableReference::componentValue(reference)}});
}

inline RuleComponentValue customText(const QString& text) {
    return RuleTextComposition{{RuleTextFragment{RuleTextFragmentSource::customText, text, std::nullopt}}}
        .componentValue();
}

inline RuleComponentValue variableText(const char* key) {
    return RuleTextComposition{{RuleTextFragment{RuleTextFragmentSource::variable, {}, commonReference(key)}}}
        .componentValue();
}

} // namespace mivo::test
