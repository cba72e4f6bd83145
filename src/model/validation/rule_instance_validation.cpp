#include "model/catalog/variable_resolution.h"
#include "model/conditions/rule_condition_expression.h"
#include "model/definitions/component_support_texts.h"
#include "model/presentation/condition_phrases.h"
#include "model/presentation/condition_presentation.h"
#include "model/presentation/referenced_variables.h"
#include "model/presentation/rule_variable_scope.h"
#include "model/validation/rule_component_specific_checks.h"
#include "model/validation/rule_draft_validator.h"
#include "shared/localization.h"
#include "shared/localization_stamp.h"
#include "shared/stamped_cache.h"

#include <QDateTime>
#include <QHash>
#include <vector>

namespace mivo {

using namespace Qt::StringLiterals;

namespace {

/// The message for the first requirement the operation reports as missing. An empty operation
/// reports nothing, so a validator made without one never fails on permissions.
std::optional<QString> missingPermissionMessage(const RuleUnsatisfiedPermission& unsatisfiedPermission,
                                                const QList<RuleSystemPermissionRequirement>& requirements) {
    if (!unsatisfiedPermission || requirements.isEmpty()) {
        return std::nullopt;
    }
    if (const std::optional<RuleSystemPermissionState> state = unsatisfiedPermission(requirements)) {
        return state->message.isEmpty() ? actionMessage(state->requirement) : state->message;
    }
    return std::nullopt;
}

/// The operator menu and the operand of a condition, as its editor shows them. Validation
/// never reads the operand's default, so the moment that dates it does not matter.
///
/// Making them localises a dozen texts, and every condition on the same variable and operator
/// gets the same two: they are made once per thread for each, until the language or the string
/// tables change.
QList<RuleParameterDefinition> conditionParameters(const QString& variableKey, const RuleValueSchema& schema,
                                                   std::optional<RuleValueOperator> op,
                                                   const std::optional<QString>& operandTitle) {
    struct Made {
        RuleValueSchema schema;
        std::optional<RuleValueOperator> op;
        std::optional<QString> operandTitle;
        QList<RuleParameterDefinition> parameters;
    };
    thread_local StampedCache<LocalizationStamp, QHash<QString, std::vector<Made>>> madeByVariableKey;
    std::vector<Made>& made = madeByVariableKey.under(localizationStamp())[variableKey];
    for (const Made& each : made) {
        if (each.op == op && each.operandTitle == operandTitle && each.schema == schema) {
            return each.parameters;
        }
    }
    auto [operatorParameter, operand] = operatorAndOperandParameters(
        variableKey, schema, op, operandTitle, QDateTime::fromSecsSinceEpoch(0, Qt::UTC));
    made.push_back({schema, op, operandTitle, {std::move(operatorParameter), std::move(operand)}});
    return made.back().parameters;
}

/// The reference of a condition on a common variable; none for any other condition.
std::optional<RuleVariableReference> commonConditionReference(const RuleComponentInstance& instance) {
    std::optional<RuleVariableReference> reference = variableReferenceFromConditionInstance(instance);
    if (reference && reference->source == RuleVariableReference::Source::common) {
        return reference;
    }
    return std::nullopt;
}

/// The common variable `reference` names, in `variables` (the list, held by the caller); none
/// when it names none.
const RuleAvailableVariable* commonAvailableVariable(const QList<RuleAvailableVariable>& variables,
                                                     const RuleVariableReference& reference) {
    // A const list: iterating a shared one as non-const would copy all of it.
    for (const RuleAvailableVariable& variable : variables) {
        if (variable.reference == reference) {
            return &variable;
        }
    }
    return nullptr;
}

} // namespace

// Finding the instance in the tree is the costly part of a validation, so it is left out for
// the many instances whose values name no variable.
std::optional<RuleVariableScope> RuleDraftValidator::instanceScope(const RuleComponentInstance& instance,
                                                                   RuleNodeKind nodeKind,
                                                                   const RuleComponentDefinition& definition,
                                                                   const RuleComponentCatalog& catalog,
                                                                   const RuleNode* root) {
    const RuleComponentValue::Dictionary& values = instance.configuration.values;
    for (const RuleParameterDefinition& parameter : definition.parameters) {
        const auto entry = values.find(parameter.id);
        if (entry == values.end() || referencedVariables(&entry->second, parameter).isEmpty()) {
            continue;
        }
        if (!root) {
            return RuleVariableScope::commonOnly();
        }
        std::optional<RuleVariableScope> scope =
            RuleVariableScope::forInstance(instance.id, nodeKind, *root, catalog);
        return scope ? std::move(scope) : std::optional(RuleVariableScope::empty());
    }
    return std::nullopt;
}

std::optional<QString> RuleDraftValidator::validateInstance(
    const RuleComponentInstance& instance, RuleNodeKind nodeKind, const RuleComponentCatalog& catalog,
    const RuleNode* root, const std::optional<RuleVariableScope>& scope,
    const RuleUnsatisfiedPermission& unsatisfiedPermission, const RuleShortcutCatalogSnapshot& shortcuts) {
    if (nodeKind == RuleNodeKind::condition) {
        return validateCondition(instance, catalog, root, unsatisfiedPermission);
    }
    if (instance.key.isUnselected()) {
        return nodeKind == RuleNodeKind::trigger ? u"Select a trigger."_s : u"Select an action."_s;
    }

    const RuleComponentKind kind = ruleComponentKind(nodeKind);
    const RuleComponentDefinition* supported = catalog.supportedDefinition(kind, instance);
    if (supported == nullptr) {
        return catalog.supportState(kind, instance).unavailableValidationMessage(kind);
    }
    const RuleComponentDefinition& definition = *supported;
    const RuleComponentValue::Dictionary& values = instance.configuration.values;

    // A missing permission of the component itself matters more than any value the user could fix.
    if (std::optional<QString> message =
            missingPermissionMessage(unsatisfiedPermission, configuredPermissions(definition, values))) {
        return message;
    }

    std::optional<RuleVariableScope> computed;
    if (!scope) {
        computed = instanceScope(instance, nodeKind, definition, catalog, root);
    }
    const std::optional<RuleVariableScope>& lookupScope = scope ? scope : computed;

    if (std::optional<QString> message =
            validateParameterValues(values, definition.parameters, lookupScope, instance.key, shortcuts)) {
        return message;
    }
    if (std::optional<QString> message =
            componentSpecificMessage(instance, definition, lookupScope, scope.has_value())) {
        return message;
    }
    return missingPermissionMessage(
        unsatisfiedPermission,
        variableRequiredPermissions(lookupScope ? &*lookupScope : nullptr, definition, values));
}

std::optional<QString>
RuleDraftValidator::validateCondition(const RuleComponentInstance& instance,
                                      const RuleComponentCatalog& catalog, const RuleNode* root,
                                      const RuleUnsatisfiedPermission& unsatisfiedPermission) {
    const std::optional<RuleConditionExpression> condition = RuleConditionExpression::fromInstance(instance);
    if (!condition) {
        return unavailableComponentIncompleteMessage(RuleComponentKind::condition, std::nullopt);
    }
    std::optional<RuleAvailableVariable> variable;
    const std::optional<RuleVariableReference> commonReference = commonConditionReference(instance);
    if (root && commonReference) {
        // A common variable is in scope at every condition node: only where the instance sits
        // matters, and the outputs of the triggers and actions before it are not gathered.
        const auto path = RuleVariableScope::instancePath(instance.id, *root);
        if (!path || path->back()->kind != RuleNodeKind::condition) {
            return unavailableVariableIncompleteMessage(condition->variable);
        }
        const QList<RuleAvailableVariable> common = commonAvailableVariables();
        const RuleAvailableVariable* found = commonAvailableVariable(common, *commonReference);
        return found ? validateConditionOptions(instance, *condition, *found, unsatisfiedPermission)
                     : unavailableVariableIncompleteMessage(condition->variable);
    }
    if (root) {
        if (std::optional<RuleScopedVariable> scoped =
                RuleVariableScope::conditionVariable(instance, *root, catalog)) {
            variable = std::move(scoped->variable);
        }
    } else if (const std::optional<RuleVariableReference> reference =
                   variableReferenceFromConditionInstance(instance)) {
        // Without the rule's tree only a common variable can be found.
        if (const std::optional<RuleVariableDefinition> definition = resolveDefinition(*reference, nullptr)) {
            variable = RuleAvailableVariable::fromDefinition(*definition, reference->source);
        }
    }
    if (!variable) {
        return unavailableVariableIncompleteMessage(condition->variable);
    }
    return validateConditionOptions(instance, *condition, *variable, unsatisfiedPermission);
}

std::optional<QString> RuleDraftValidator::validateConditionOptions(
    const RuleComponentInstance& instance, const RuleConditionExpression& condition,
    const RuleAvailableVariable& variable, const RuleUnsatisfiedPermission& unsatisfiedPermission) {
    if (std::optional<QString> message =
            missingPermissionMessage(unsatisfiedPermission, variable.requiredPermissions)) {
        return message;
    }
    const RuleComponentValue::Dictionary& values = instance.configuration.values;
    const RuleValueSchema& schema = variable.schema;
    // Day and month sets are always compared as "is any of", whatever operator an older
    // version stored; only the chosen days or months matter.
    if (schema == RuleValueSchema::weekdaySet() || schema == RuleValueSchema::monthSet()) {
        QList<RuleParameterDefinition> parameters = conditionParameters(
            variable.reference.key, schema, RuleValueOperator::isAnyOf, variable.conditionOperandTitle);
        parameters.removeIf(
            [](const RuleParameterDefinition& parameter) { return parameter.id != u"operand"_s; });
        return validateParameterValues(values, parameters, std::nullopt, std::nullopt, {});
    }
    const std::optional<RuleValueOperator> op = condition.supportedOperator(schema);
    if (!op) {
        return localizedAppString(u"condition.operator.choose-valid"_s,
                                  u"Choose an available condition option."_s);
    }
    return validateParameterValues(
        values, conditionParameters(variable.reference.key, schema, op, variable.conditionOperandTitle),
        std::nullopt, std::nullopt, {});
}

} // namespace mivo
