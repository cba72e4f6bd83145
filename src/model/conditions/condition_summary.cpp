#include "model/conditions/condition_summary.h"

#include "model/catalog/variable_resolution.h"
#include "model/conditions/condition_presentation.h"
#include "model/conditions/rule_condition_expression.h"
#include "model/definitions/parameter_requirements.h"
#include "model/presentation/rule_parameter_description.h"
#include "model/presentation/value_renderers.h"
#include "model/scope/rule_variable_scope.h"
#include "model/variables/referenced_variables.h"
#include "shared/localization.h"

namespace mivo {

namespace {

/// The renderers' view of a condition node's variables.
class ScopeVariableLookup final : public RuleVariableLookup {
public:
    explicit ScopeVariableLookup(RuleVariableScope scope)
        : m_scope(std::move(scope)) {}

    std::optional<RuleLookedUpVariable>
    scopedVariable(const RuleVariableReference& reference) const override {
        const auto variable = m_scope.availableVariable(reference);
        if (!variable) {
            return std::nullopt;
        }
        return RuleLookedUpVariable{variable->title, variable->schema};
    }
    std::optional<QString> triggerAvailabilityHelp(const RuleVariableReference& reference) const override {
        if (reference.source != RuleVariableReference::Source::trigger) {
            return std::nullopt;
        }
        return m_scope.availabilityHelp(reference);
    }
    QString localizedVariableTitle(const RuleVariableReference& reference) const override {
        return mivo::localizedVariableTitle(reference);
    }

private:
    RuleVariableScope m_scope;
};

/// Only a sentence whose values name variables needs the scope of its node; walking the rule
/// for every other condition would be wasted work on every log line.
RuleVariableScope sentenceScope(const RuleComponentInstance& instance,
                                const QList<RuleParameterDefinition>& parameters, const RuleNode* root,
                                const RuleComponentCatalog& catalog) {
    const RuleComponentValue::Dictionary& values = instance.configuration.values;
    for (const RuleParameterDefinition& parameter : parameters) {
        const auto entry = values.find(parameter.id);
        const RuleComponentValue* value = entry == values.end() ? nullptr : &entry->second;
        if (referencedVariables(value, parameter).isEmpty()) {
            continue;
        }
        if (!root) {
            return RuleVariableScope::commonOnly();
        }
        return RuleVariableScope::forInstance(instance.id, RuleNodeKind::condition, *root, catalog)
            .value_or(RuleVariableScope::empty());
    }
    return RuleVariableScope::empty();
}

} // namespace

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
    const ScopeVariableLookup lookup(sentenceScope(instance, descriptor.parameters, root, catalog));
    const auto configured = [](const RuleComponentValue::Dictionary& values,
                               const RuleParameterDefinition& parameter) {
        return hasConfiguredValue(parameter, values);
    };
    const RuleSentenceContext context{lookup, RuleValueDisplayContext::empty(), configured, redactsValues};
    const RuleSentenceContext readable{lookup, RuleValueDisplayContext::empty(), configured, false};

    // The operator is picked from a fixed menu and is no user content: hidden, it would turn
    // every logged condition into "The battery level is Redacted 20". Only the operand is
    // subject to redaction.
    QList<RuleComponentDescriptionSegment> segments = descriptor.segments;
    for (RuleComponentDescriptionSegment& segment : segments) {
        const RuleParameterDefinition* parameter = segment.asParameter();
        if (parameter && parameter->id == u"operator") {
            segment = RuleComponentDescriptionSegment::text(
                parameterDescription(*parameter, instance, descriptor.parameters, readable).text);
        }
    }
    return descriptionPlainText(instance, descriptor.parameters, segments, context);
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
