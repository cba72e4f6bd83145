#include "model/presentation/condition_presentation.h"

#include "model/catalog/common_variable_definitions.h"
#include "model/catalog/variable_resolution.h"
#include "model/conditions/rule_condition_expression.h"
#include "model/presentation/condition_phrases.h"
#include "shared/localization.h"

#include <QHash>

namespace mivo {

namespace {

bool isMomentSchema(const RuleValueSchema& schema) {
    return schema.valueType == RuleValueType::date || schema.valueType == RuleValueType::time;
}

QString prefixText() {
    return localizedAppString(QStringLiteral("condition.operator.prefix"), QStringLiteral("is"));
}

RuleConditionPresentationState unavailableState(RuleComponentUnavailablePresentation presentation) {
    return RuleConditionPresentationState{std::move(presentation)};
}

RuleComponentUnavailablePresentation invalidVariablePresentation(const RuleVariableReference& reference) {
    RuleComponentUnavailablePresentation presentation;
    presentation.status = unavailableVariableInlineSummary(reference);
    presentation.previewText = localizedAppStringWithBoldArguments(
        QStringLiteral("condition.unavailable-variable.preview"),
        QStringLiteral("Invalid Variable: {variable}"),
        {{QStringLiteral("variable"), localizedVariableTitle(reference)}});
    presentation.validationMessage = unavailableVariableIncompleteMessage(reference);
    presentation.detail = RuleComponentUnavailableDetail::replaceOrRemove;
    return presentation;
}

RuleConditionPresentationState configuredState(const RuleComponentInstance& instance,
                                               const RuleScopedVariable& variable,
                                               std::optional<QString> availabilityHelp,
                                               const QDateTime& now) {
    auto descriptor = conditionDescriptor(instance, variable, std::nullopt, now);
    if (!descriptor) {
        return unavailableState(unreadableConditionPresentation());
    }
    return RuleConditionPresentationState{RuleConditionResolvedPresentation{
        std::move(*descriptor), variable.variable, std::move(availabilityHelp)}};
}

} // namespace

const QSet<QString>& conditionTemplatePlaceholders() {
    static const QSet<QString> names{QStringLiteral("subject"), QStringLiteral("source"),
                                     QStringLiteral("prefix"), QStringLiteral("operator"),
                                     QStringLiteral("operand")};
    return names;
}

QString operandKindTitle(std::optional<RuleValueOperator> comparisonOperator, const RuleValueSchema& schema) {
    const auto text = [](const char* key, const char* english) {
        return localizedAppString(QString::fromLatin1(key), QString::fromLatin1(english));
    };
    if (comparisonOperator == RuleValueOperator::matchesRegex) {
        return text("value.regular-expression", "Regular Expression");
    }
    switch (schema.valueType) {
    case RuleValueType::application:
        return text("value.application", "Application");
    case RuleValueType::boolean:
        return text("value.option", "Option");
    case RuleValueType::string:
        return schema.options.isEmpty() ? text("value.text", "Text") : text("value.option", "Option");
    case RuleValueType::date:
        return schema.display == RuleValueDisplay::dateTimePicker
                   ? text("value.date-and-time", "Date and Time")
                   : text("value.date", "Date");
    case RuleValueType::integer:
    case RuleValueType::number:
        return schema.unit == RuleValueSchema::percentage().unit ? text("value.percentage", "Percentage")
                                                                 : text("value.number", "Number");
    case RuleValueType::time:
        return text("value.time", "Time");
    case RuleValueType::array:
    case RuleValueType::stringList:
    case RuleValueType::dictionary:
        return text("value.text", "Text");
    }
    return text("value.text", "Text");
}

bool needsConditionPrefix(const RuleValueSchema& schema, RuleValueOperator comparisonOperator) {
    // Dates and times carry "is" in their (in)equality phrases ("is", "is not"), and no other
    // schema gives those two operators a prefix either.
    Q_UNUSED(schema);
    switch (comparisonOperator) {
    case RuleValueOperator::equals:
    case RuleValueOperator::notEquals:
        return false;
    case RuleValueOperator::lessThan:
    case RuleValueOperator::lessThanOrEqual:
    case RuleValueOperator::greaterThan:
    case RuleValueOperator::greaterThanOrEqual:
    case RuleValueOperator::isTrue:
    case RuleValueOperator::isFalse:
    case RuleValueOperator::exists:
        return true;
    default:
        break;
    }
    return false;
}

RuleComponentUnavailablePresentation unreadableConditionPresentation() {
    return *RuleComponentSupportState::unknown().unavailablePresentation(RuleComponentKind::condition);
}

RuleConditionPresentationState RuleConditionPresentationState::resolve(const RuleComponentInstance& instance,
                                                                       const RuleNode* root,
                                                                       const RuleComponentCatalog& catalog,
                                                                       const QDateTime& now) {
    const auto reference = variableReferenceFromConditionInstance(instance);
    if (!reference) {
        return unavailableState(unreadableConditionPresentation());
    }
    if (reference->source == RuleVariableReference::Source::common) {
        const RuleVariableDefinition* definition = commonVariableDefinition(reference->key);
        if (!definition) {
            return unavailableState(invalidVariablePresentation(*reference));
        }
        const RuleScopedVariable variable{
            RuleAvailableVariable::fromDefinition(*definition, RuleVariableReference::Source::common),
            std::nullopt};
        return configuredState(instance, variable, std::nullopt, now);
    }
    if (!root) {
        return unavailableState(invalidVariablePresentation(*reference));
    }
    const auto scope = RuleVariableScope::forInstance(instance.id, RuleNodeKind::condition, *root, catalog);
    const auto variable = scope ? scope->scopedVariable(*reference) : std::nullopt;
    if (!variable) {
        return unavailableState(invalidVariablePresentation(*reference));
    }
    return configuredState(instance, *variable, scope->availabilityHelp(*reference), now);
}

RuleConditionPresentationState
RuleConditionPresentationState::resolveInScope(const RuleComponentInstance& instance,
                                               const RuleVariableScope& scope, const QDateTime& now) {
    const auto reference = variableReferenceFromConditionInstance(instance);
    if (!reference) {
        return unavailableState(unreadableConditionPresentation());
    }
    const auto variable = scope.scopedVariable(*reference);
    if (!variable) {
        return unavailableState(invalidVariablePresentation(*reference));
    }
    return configuredState(instance, *variable, scope.availabilityHelp(*reference), now);
}

std::optional<RuleComponentPresentationDescriptor>
conditionDescriptor(const RuleComponentInstance& instance, const RuleScopedVariable& scoped,
                    const std::optional<RuleComponentDescriptionSegment>& subject, const QDateTime& now) {
    const RuleAvailableVariable& variable = scoped.variable;
    const auto expression = RuleConditionExpression::fromInstance(instance);
    const auto comparisonOperator =
        expression ? expression->supportedOperator(variable.schema) : std::nullopt;
    auto [operatorParameter, operandParameter] = operatorAndOperandParameters(
        variable.reference.key, variable.schema, comparisonOperator, variable.conditionOperandTitle, now);
    const bool hasPrefix = comparisonOperator && needsConditionPrefix(variable.schema, *comparisonOperator);
    const bool hasOperand = comparisonOperator && operatorTakesOperand(*comparisonOperator);
    QList<RuleParameterDefinition> parameters{std::move(operatorParameter), std::move(operandParameter)};
    auto segments = conditionSentenceSegments(variable.inlineSummary, variable.conditionSubject, subject,
                                              scoped.localizedSource(), hasPrefix, hasOperand, parameters);
    if (!segments) {
        return std::nullopt;
    }
    RuleComponentPresentationDescriptor descriptor;
    descriptor.kind = RuleComponentKind::condition;
    descriptor.title = variable.title;
    descriptor.parameters = std::move(parameters);
    descriptor.segments = std::move(*segments);
    descriptor.requiredPermissions = variable.requiredPermissions;
    return descriptor;
}

std::pair<RuleParameterDefinition, RuleParameterDefinition>
operatorAndOperandParameters(const QString& variableKey, const RuleValueSchema& schema,
                             std::optional<RuleValueOperator> comparisonOperator,
                             const std::optional<QString>& operandTitle, const QDateTime& now) {
    QList<RuleValueOption> options;
    for (RuleValueOperator listed : schema.operators) {
        const QString phrase = localizedPhrase(listed, variableKey, &schema);
        RuleValueOption option;
        option.key = rawValue(listed);
        option.title = isMomentSchema(schema) && needsConditionPrefix(schema, listed)
                           ? titleCased(prefixText()) + QLatin1Char(' ') + titleCased(phrase)
                           : titleCased(phrase);
        option.sentenceTitle = phrase;
        options.append(option);
    }
    RuleParameterDefinition operatorParameter;
    operatorParameter.id = QStringLiteral("operator");
    operatorParameter.title = localizedAppString(QStringLiteral("condition.operator.choose"),
                                                 QStringLiteral("Choose a condition option"));
    operatorParameter.valueType = RuleValueType::string;
    operatorParameter.schema = RuleValueSchema(RuleValueSchema::Init{.valueType = RuleValueType::string,
                                                                     .options = std::move(options),
                                                                     .operators = QList<RuleValueOperator>{},
                                                                     .display = RuleValueDisplay::menu});
    operatorParameter.isRequired = true;

    RuleParameterDefinition operandParameter;
    operandParameter.id = QStringLiteral("operand");
    if (comparisonOperator == RuleValueOperator::matchesRegex) {
        operandParameter.title = operandKindTitle(comparisonOperator, schema);
    } else {
        operandParameter.title = operandTitle ? *operandTitle : operandKindTitle(comparisonOperator, schema);
    }
    operandParameter.valueType = schema.valueType;
    operandParameter.schema = schema;
    operandParameter.isRequired = comparisonOperator && operatorTakesOperand(*comparisonOperator);
    operandParameter.defaultValue = defaultOperand(schema, now);
    return {std::move(operatorParameter), std::move(operandParameter)};
}

std::optional<QList<RuleComponentDescriptionSegment>>
conditionSentenceSegments(const QString& sentenceTemplate, const QString& subjectText,
                          const std::optional<RuleComponentDescriptionSegment>& subject,
                          const std::optional<QString>& sourceText, bool hasPrefix, bool hasOperand,
                          const QList<RuleParameterDefinition>& parameters) {
    const auto parts = RuleSentenceTemplateSegment::parse(sentenceTemplate, conditionTemplatePlaceholders());
    if (!parts) {
        return std::nullopt;
    }
    QHash<QString, const RuleParameterDefinition*> byID;
    for (const RuleParameterDefinition& parameter : parameters) {
        byID.insert(parameter.id, &parameter);
    }
    QList<RuleComponentDescriptionSegment> segments;
    for (const RuleSentenceTemplateSegment& part : *parts) {
        if (part.kind == RuleSentenceTemplateSegment::Kind::text) {
            segments.append(RuleComponentDescriptionSegment::text(part.value));
        } else if (part.value == u"subject") {
            segments.append(subject ? *subject : RuleComponentDescriptionSegment::text(subjectText));
        } else if (part.value == u"source") {
            if (sourceText) {
                segments.append(RuleComponentDescriptionSegment::text(*sourceText));
            }
        } else if (part.value == u"prefix") {
            if (hasPrefix) {
                segments.append(RuleComponentDescriptionSegment::text(prefixText()));
            }
        } else if (part.value == u"operator" || (part.value == u"operand" && hasOperand)) {
            const RuleParameterDefinition* parameter = byID.value(part.value);
            if (!parameter) {
                return std::nullopt;
            }
            segments.append(RuleComponentDescriptionSegment::parameter(*parameter));
        }
    }
    if (segments.isEmpty()) {
        return std::nullopt;
    }
    return segments;
}

} // namespace mivo
