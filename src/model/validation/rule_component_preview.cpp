#include "model/validation/rule_component_preview.h"

#include "model/catalog/action_keys.h"
#include "model/catalog/rule_component_catalog.h"
#include "model/catalog/variable_resolution.h"
#include "model/conditions/rule_condition_expression.h"
#include "model/presentation/condition_presentation.h"
#include "model/presentation/rule_parameter_description.h"
#include "model/presentation/rule_scope_variable_lookup.h"
#include "model/presentation/wait_until_configuration.h"
#include "model/schema/value_formatting.h"
#include "shared/localization.h"

namespace mivo {

namespace {

bool isParameterSegment(const RuleComponentDescriptionSegment& segment, const QString& id) {
    const RuleParameterDefinition* parameter = segment.asParameter();
    return parameter && parameter->id == id;
}

const RuleComponentValue* configuredValue(const RuleComponentInstance& instance, const QString& id) {
    const auto& values = instance.configuration.values;
    const auto found = values.find(id);
    return found == values.end() ? nullptr : &found->second;
}

QList<RuleComponentDescriptionSegment>
withoutStickyWindowClause(QList<RuleComponentDescriptionSegment> segments) {
    for (qsizetype index = 0; index < segments.size(); ++index) {
        if (!isParameterSegment(segments.at(index), QStringLiteral("withStickyWindow"))) {
            continue;
        }
        segments.removeAt(index);
        if (index > 0 && segments.at(index - 1).asText()) {
            segments.removeAt(index - 1);
        }
        break;
    }
    return segments;
}

bool hasInputs(const RuleComponentInstance& instance) {
    const RuleComponentValue* value = configuredValue(instance, QStringLiteral("inputs"));
    if (!value) {
        return false;
    }
    // Inputs are a list of sourced texts; anything else stored there is not an input at all.
    const auto* array = value->asArray();
    return array && !array->empty();
}

QList<RuleComponentDescriptionSegment>
withoutInputsSlot(const QList<RuleComponentDescriptionSegment>& segments) {
    static const QString kWith = QStringLiteral("with ");
    QList<RuleComponentDescriptionSegment> kept;
    bool afterInputs = false;
    for (const RuleComponentDescriptionSegment& segment : segments) {
        if (isParameterSegment(segment, QStringLiteral("inputs"))) {
            if (!kept.isEmpty()) {
                if (const QString* text = kept.last().asText()) {
                    kept.last() = RuleComponentDescriptionSegment::text(QString(*text).remove(kWith));
                }
            }
            afterInputs = true;
            continue;
        }
        if (afterInputs) {
            if (const QString* text = segment.asText()) {
                afterInputs = false;
                QString rewritten =
                    QString(*text).replace(QStringLiteral(", timeout"), QStringLiteral(" timeout"));
                rewritten.remove(kWith);
                if (!rewritten.trimmed().isEmpty()) {
                    kept.append(RuleComponentDescriptionSegment::text(rewritten));
                }
                continue;
            }
        }
        kept.append(segment);
    }
    return kept;
}

bool hasParameter(const RuleComponentPresentationDescriptor& descriptor, const QString& id) {
    for (const RuleParameterDefinition& parameter : descriptor.parameters) {
        if (parameter.id == id) {
            return true;
        }
    }
    return false;
}

// Steps shared by conditions and other components: the adjusted segments, each parameter by its
// renderer and each text as words, then the card's two finishing touches.
QList<RuleComponentDescriptionPart> previewParts(const RuleComponentInstance& instance,
                                                 const RuleComponentPresentationDescriptor& descriptor,
                                                 const RuleVariableScope& scope,
                                                 const RuleComponentPreviewContext& context) {
    const RuleComponentPresentationDescriptor adjusted = adjustedDescriptor(instance, descriptor);
    const RuleScopeVariableLookup lookup(scope);
    const RuleSentenceContext sentence{lookup, context.displayContext, {}, false, context.shortcuts};
    QList<RuleComponentDescriptionPart> parts;
    for (const RuleComponentDescriptionSegment& segment : adjusted.segments) {
        if (const RuleParameterDefinition* parameter = segment.asParameter()) {
            parts.append(parameterDescription(*parameter, instance, adjusted.parameters, sentence).parts);
        } else if (const QString* text = segment.asText()) {
            for (const QString& word : sentenceWords(*text)) {
                parts.append(RuleComponentDescriptionPart::text(word));
            }
        }
    }
    return appendingInstanceSuffix(instance, removingTrailingPeriod(std::move(parts)));
}

RuleComponentPreviewPresentation conditionPreview(const RuleComponentInstance& instance, const RuleNode* root,
                                                  const RuleComponentPreviewContext& context) {
    const RuleConditionPresentationState state =
        RuleConditionPresentationState::resolve(instance, root, context.catalog, context.now);
    if (const RuleComponentUnavailablePresentation* unavailable = state.unavailable()) {
        RuleComponentPreviewPresentation::Text text{unavailable->previewText, false, std::nullopt};
        if (const std::optional<RuleVariableReference> reference =
                variableReferenceFromConditionInstance(instance)) {
            text.leadingUnavailableHelp = unavailableReferenceHelp(localizedVariableTitle(*reference));
        }
        return {std::move(text)};
    }
    const RuleConditionResolvedPresentation& resolved = *state.configured();
    const std::optional<RuleConditionExpression> condition = RuleConditionExpression::fromInstance(instance);
    const bool configured =
        condition && !RuleDraftValidator::validateConditionOptions(instance, *condition, resolved.variable,
                                                                   context.unsatisfiedPermission);
    return {RuleComponentConfiguredPreviewPresentation{
        previewParts(instance, resolved.descriptor, RuleVariableScope::empty(), context), configured,
        resolved.availabilityHelp}};
}

} // namespace

RuleComponentPreviewPresentation previewPresentation(const RuleComponentInstance& instance,
                                                     RuleComponentKind kind, const RuleNode* root,
                                                     const RuleComponentPreviewContext& context) {
    if (kind == RuleComponentKind::condition) {
        return conditionPreview(instance, root, context);
    }
    const RuleComponentSupportState support = context.catalog.supportState(kind, instance);
    if (const auto unavailable = support.unavailablePresentation(kind)) {
        return {RuleComponentPreviewPresentation::Text{unavailable->previewText, false, std::nullopt}};
    }
    const RuleComponentDefinition& definition = *support.definition;
    RuleComponentPresentationDescriptor descriptor;
    if (instance.key.rawValue() == ActionKeys::controlWaitUntil) {
        descriptor = RuleWaitUntilConfiguration::descriptionSegments(instance, context.catalog, context.now);
    } else {
        descriptor.kind = definition.kind;
        descriptor.title = localizedComponentTitle(definition);
        descriptor.parameters = definition.parameters;
        descriptor.segments = summarySegments(definition);
        descriptor.requiredPermissions = definition.requiredPermissions;
    }
    const RuleVariableScope scope =
        sentenceVariableScope(instance, kind, definition.parameters, root, context.catalog);
    const bool configured =
        !RuleDraftValidator::validateInstance(instance, ruleNodeKind(kind), context.catalog, root, scope,
                                              context.unsatisfiedPermission, context.shortcuts);
    return {RuleComponentConfiguredPreviewPresentation{previewParts(instance, descriptor, scope, context),
                                                       configured, std::nullopt}};
}

RuleComponentPresentationDescriptor adjustedDescriptor(const RuleComponentInstance& instance,
                                                       RuleComponentPresentationDescriptor descriptor) {
    const QString& key = instance.key.rawValue();
    if (key == ActionKeys::feedbackShowTextOrImage) {
        const RuleComponentValue* sticky = configuredValue(instance, QStringLiteral("withStickyWindow"));
        const bool* on = sticky ? sticky->asBoolean() : nullptr;
        if (!on || !*on) {
            descriptor.segments = withoutStickyWindowClause(std::move(descriptor.segments));
        }
    } else if ((key == ActionKeys::runAppleScript || key == ActionKeys::runShellScript) &&
               hasParameter(descriptor, QStringLiteral("inputs")) && !hasInputs(instance)) {
        descriptor.segments = withoutInputsSlot(descriptor.segments);
    }
    return descriptor;
}

QList<RuleComponentDescriptionPart> removingTrailingPeriod(QList<RuleComponentDescriptionPart> parts) {
    if (parts.isEmpty() || parts.last().kind != RuleComponentDescriptionPart::Kind::text ||
        !parts.last().title.endsWith(u'.')) {
        return parts;
    }
    QString& title = parts.last().title;
    title.chop(1);
    if (title.isEmpty()) {
        parts.removeLast();
    }
    return parts;
}

QList<RuleComponentDescriptionPart> appendingInstanceSuffix(const RuleComponentInstance& instance,
                                                            QList<RuleComponentDescriptionPart> parts) {
    if (instance.key.rawValue() == ActionKeys::clipboardSetImage) {
        const QString suffix =
            localizedAppString(QStringLiteral("component.action.clipboard.set-image.preview-suffix"),
                               QStringLiteral("as an image"));
        for (const QString& word : sentenceWords(suffix)) {
            parts.append(RuleComponentDescriptionPart::text(word));
        }
    }
    return parts;
}

} // namespace mivo
