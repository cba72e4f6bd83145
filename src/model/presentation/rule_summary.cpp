#include "model/presentation/rule_summary.h"

#include "model/catalog/variable_resolution.h"
#include "model/presentation/condition_phrases.h"
#include "model/presentation/rule_available_variable.h"

namespace mivo::RuleSummary {

std::optional<ConditionContext> ConditionContext::make(const RuleComponentInstance& condition,
                                                       const RuleNode* root) {
    auto expression = RuleConditionExpression::fromInstance(condition);
    if (!expression) {
        return std::nullopt;
    }
    ConditionContext context{*expression, QString(), std::nullopt, QString(), std::nullopt};
    const auto reference = variableReferenceFromConditionInstance(condition);
    const auto definition = reference ? resolveDefinition(*reference, root) : std::nullopt;
    if (definition) {
        context.schema = definition->schema;
        context.comparisonOperator = expression->supportedOperator(definition->schema);
        context.subject = localizedConditionSubject(*definition);
    } else {
        context.subject =
            localizedVariableSubject(condition.key.rawValue(), expression->variable.key, std::nullopt);
    }
    context.operatorTitle = localizedPhrase(context.comparisonOperator, expression->variable.key,
                                            context.schema ? &*context.schema : nullptr);
    return context;
}

std::optional<RuleComponentValue> expectedValue(const RuleComponentInstance& condition,
                                                const RuleNode* root) {
    const auto context = ConditionContext::make(condition, root);
    if (!context || !context->comparisonOperator) {
        return std::nullopt;
    }
    switch (*context->comparisonOperator) {
    case RuleValueOperator::isTrue:
        return RuleComponentValue::boolean(true);
    case RuleValueOperator::isFalse:
        return RuleComponentValue::boolean(false);
    case RuleValueOperator::exists:
    case RuleValueOperator::isEmpty:
        return RuleComponentValue::string(context->operatorTitle);
    default:
        return context->expression.operand;
    }
}

} // namespace mivo::RuleSummary
