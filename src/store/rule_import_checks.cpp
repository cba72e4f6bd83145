#include "store/rule_import_checks.h"

#include "model/catalog/rule_component_catalog.h"
#include "model/catalog/variable_resolution.h"
#include "model/conditions/rule_condition_expression.h"
#include "model/configurations/rule_sourced_value.h"
#include "model/definitions/parameter_requirements.h"
#include "store/rule_import_error.h"

#include <algorithm>
#include <vector>

namespace mivo {

namespace {

[[noreturn]] void fail(RuleImportError::Kind kind) { throw RuleImportError(kind); }

bool isOptionKey(const QList<RuleValueOption>& options, const RuleComponentValue& value) {
    const QString* text = value.asString();
    return text && std::any_of(options.cbegin(), options.cend(),
                               [&](const RuleValueOption& option) { return option.key == *text; });
}

/// The parameter types a value may be given as. Unlike RuleComponentValue::matches, an
/// integer parameter takes no fractional number.
bool acceptsValue(RuleValueType type, const RuleComponentValue& value) {
    using Case = RuleComponentValue::ValueType;
    switch (type) {
    case RuleValueType::application:
        return value.type() == Case::application;
    case RuleValueType::array:
        return value.type() == Case::array;
    case RuleValueType::boolean:
        return value.type() == Case::boolean;
    case RuleValueType::integer:
        return value.type() == Case::integer;
    case RuleValueType::number:
        return value.type() == Case::integer || value.type() == Case::number ||
               sourcedVariableReference(value).has_value();
    case RuleValueType::string:
        return value.type() == Case::string;
    case RuleValueType::stringList:
        return value.type() == Case::stringList;
    case RuleValueType::date:
        return value.type() == Case::date;
    case RuleValueType::time:
        return value.type() == Case::time;
    case RuleValueType::dictionary:
        return value.type() == Case::dictionary;
    }
    return false;
}

void validateConditionInstance(const RuleComponentInstance& instance, const RuleNode& root) {
    const std::optional<RuleVariableReference> reference = variableReferenceFromConditionInstance(instance);
    if (!reference) {
        fail(RuleImportError::Kind::unsupportedComponent);
    }
    const std::optional<RuleVariableDefinition> definition = resolveDefinition(*reference, &root);
    if (!definition) {
        fail(RuleImportError::Kind::unsupportedComponent);
    }
    const std::optional<RuleConditionExpression> expression = RuleConditionExpression::fromInstance(instance);
    if (!expression || !expression->supportedOperator(definition->schema)) {
        fail(RuleImportError::Kind::malformedConfiguration);
    }
    if (!expression->operand || !operatorTakesOperand(expression->comparisonOperator)) {
        return;
    }
    const RuleValueSchema& schema = definition->schema;
    if (!expression->operand->matches(schema.valueType) ||
        (!schema.options.isEmpty() && !isOptionKey(schema.options, *expression->operand))) {
        fail(RuleImportError::Kind::malformedConfiguration);
    }
}

void validateComponentInstance(const RuleComponentInstance& instance, RuleNodeKind nodeKind,
                               const RuleComponentCatalog& catalog) {
    const RuleComponentDefinition* definition = catalog.definition(instance.key);
    if (!definition || ruleNodeKind(definition->kind) != nodeKind ||
        definition->availability != RuleComponentAvailability::available) {
        fail(RuleImportError::Kind::unsupportedComponent);
    }
    validateImportedConfiguration(instance.configuration.values, definition->parameters);
}

} // namespace

void validateImportedNode(const RuleNode& node, const RuleNode& root, const RuleComponentCatalog& catalog) {
    // Without recursion: trees may be 256 levels deep.
    std::vector<const RuleNode*> pending{&node};
    while (!pending.empty()) {
        const RuleNode* next = pending.back();
        pending.pop_back();
        for (const RuleComponentInstance& instance : next->instances) {
            if (next->kind == RuleNodeKind::condition) {
                validateConditionInstance(instance, root);
            } else {
                validateComponentInstance(instance, next->kind, catalog);
            }
        }
        for (auto child = next->children.rbegin(); child != next->children.rend(); ++child) {
            pending.push_back(&*child);
        }
    }
}

void validateImportedConfiguration(const RuleComponentValue::Dictionary& values,
                                   const QList<RuleParameterDefinition>& parameters) {
    for (const RuleParameterDefinition& parameter : parameters) {
        const auto found = values.find(parameter.id);
        if (found == values.end() || found->second.isNull()) {
            continue;
        }
        const RuleComponentValue& value = found->second;
        const bool fits = satisfiesCardinality(parameter, values) &&
                          (parameter.acceptsAnyValueType || acceptsValue(parameter.valueType, value)) &&
                          (parameter.schema.options.isEmpty() || isInputSourceParameter(parameter) ||
                           isOptionKey(parameter.schema.options, value));
        if (!fits) {
            fail(RuleImportError::Kind::malformedConfiguration);
        }
    }
}

} // namespace mivo
