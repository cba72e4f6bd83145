#include "model/presentation/condition_summary.h"

#include "model/conditions/rule_condition_expression.h"
#include "model/presentation/condition_presentation.h"
#include "model/presentation/rule_parameter_description.h"
#include "model/presentation/rule_scope_variable_lookup.h"
#include "model/presentation/rule_variable_scope.h"
#include "model/presentation/value_renderers.h"
#include "shared/localization.h"

namespace mivo {

std::optional<QString> summaryText(const RuleComponentInstance& instance, const RuleNode* root,
                                   const RuleComponentCatalog& catalog, const QDateTime& now,
                                   bool redactsValues) {
    if (!RuleConditionExpression::fromInstance(instance)) {
        return std::nullopt;
    }
    const RuleConditionPresentationState state =
        RuleConditionPresentationState::resolve(instance, root, catalog, now);
    const RuleConditionResolvedPresentation* resolved = state.configured();
    if (!resolved) {
        return std::nullopt;
    }
    const RuleComponentPresentationDescriptor& descriptor = resolved->descriptor;

    // The operator is picked from a fixed menu and is no user content: hidden, it would turn
    // every logged condition into "The battery level is Redacted 20". Only the operand is
    // subject to redaction. A menu names no variable, so no scope is needed to render it.
    const RuleScopeVariableLookup noVariables(RuleVariableScope::empty());
    const RuleSentenceContext readable{noVariables, RuleValueDisplayContext::empty(), {}, false};
    QList<RuleComponentDescriptionSegment> segments = descriptor.segments;
    for (RuleComponentDescriptionSegment& segment : segments) {
        const RuleParameterDefinition* parameter = segment.asParameter();
        if (parameter && parameter->id == u"operator") {
            segment = RuleComponentDescriptionSegment::text(
                parameterDescription(*parameter, instance, descriptor.parameters, readable).text);
        }
    }
    return descriptionPlainText(instance, descriptor.kind, descriptor.parameters, segments, root, catalog,
                                RuleValueDisplayContext::empty(), redactsValues, false);
}

QString observedSummary(const RuleComponentValue& value, const RuleValueSchema* schema, bool redactsValues) {
    const RuleValueSchema& shownAs = schema ? *schema : RuleValueSchema::text();
    QString fallback;
    if (const RuleComponentValue::Dictionary* entries = value.asDictionary()) {
        fallback = localizedAppStringWithArguments(
            QStringLiteral("value.observed-field-count"), QStringLiteral("{count} fields"),
            {{QStringLiteral("count"), QString::number(entries->size())}});
    } else if (const RuleComponentValue::Array* elements = value.asArray()) {
        fallback = localizedAppStringWithArguments(
            QStringLiteral("value.observed-item-count"), QStringLiteral("{count} items"),
            {{QStringLiteral("count"), QString::number(elements->size())}});
    } else {
        fallback = placeholderText(shownAs);
    }
    QString text = previewText(shownAs, value, fallback, true, redactsValues).text;
    const bool isNumber = value.asInteger() || value.asNumber();
    if (schema && isNumber && schema->unit && schema->unit->symbol) {
        text += *schema->unit->symbol;
    }
    return text;
}

} // namespace mivo
