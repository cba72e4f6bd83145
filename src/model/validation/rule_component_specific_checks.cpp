#include "model/validation/rule_component_specific_checks.h"

#include "model/catalog/action_keys.h"
#include "model/catalog/common_variable_definitions.h"
#include "model/catalog/variable_resolution.h"
#include "model/conditions/rule_content_payload.h"
#include "model/configurations/rule_capture_target.h"
#include "model/configurations/rule_file_resource_configuration.h"
#include "model/configurations/rule_image_source_configuration.h"
#include "model/configurations/rule_point_target.h"
#include "model/configurations/rule_sourced_value.h"
#include "model/configurations/rule_text_composition.h"
#include "model/configurations/set_custom_variable_value_type.h"
#include "model/definitions/component_support_texts.h"
#include "model/presentation/condition_phrases.h"
#include "model/presentation/wait_until_configuration.h"
#include "model/validation/rule_draft_validator.h"
#include "shared/localization.h"

#include <QSet>

namespace mivo {

using namespace Qt::StringLiterals;

namespace {

using Scope = std::optional<RuleVariableScope>;
using Values = RuleComponentValue::Dictionary;

const QString kSetCustomVariableKey = ActionKeys::variableSetCustom;
const QString kWaitUntilKey = ActionKeys::controlWaitUntil;
const QString kNumberVariableMessage = u"Choose an available Number Variable."_s;

// The longest wait the action accepts, in either unit.
constexpr qint64 kMaximumTimeout = 86400;

const RuleComponentValue* entry(const Values& values, const QString& id) {
    const auto found = values.find(id);
    return found == values.end() ? nullptr : &found->second;
}

RuleComponentValue valueOrNull(const Values& values, const QString& id) {
    const RuleComponentValue* value = entry(values, id);
    return value ? *value : RuleComponentValue();
}

std::optional<RuleScopedVariable> lookUp(const Scope& scope, const RuleVariableReference& reference) {
    return scope ? scope->scopedVariable(reference) : std::nullopt;
}

/// A window variable bound as a capture or point target must still exist and hold a window.
std::optional<QString> windowVariableMessage(const Scope& scope, const RuleVariableReference& reference) {
    const std::optional<RuleAvailableVariable> variable =
        scope ? scope->availableVariable(reference) : std::nullopt;
    if (variable && variable->schema == RuleValueSchema::window()) {
        return std::nullopt;
    }
    return unavailableVariableIncompleteMessage(reference);
}

std::optional<QString> numberVariableMessage(const RuleComponentDefinition& definition, const Values& values,
                                             const Scope& scope) {
    for (const RuleParameterDefinition& parameter : definition.parameters) {
        const RuleComponentValue* value = entry(values, parameter.id);
        if (parameter.schema.valueType != RuleValueType::number || !value) {
            continue;
        }
        const std::optional<RuleVariableReference> reference = sourcedVariableReference(*value);
        if (!reference) {
            continue;
        }
        const std::optional<RuleScopedVariable> found = lookUp(scope, *reference);
        if (!found || found->variable.schema.valueType != RuleValueType::number) {
            return kNumberVariableMessage;
        }
    }
    return std::nullopt;
}

RuleValueSchema customVariableSchema(SetCustomVariableValueType type) {
    switch (type) {
    case SetCustomVariableValueType::text:
        return RuleValueSchema::text();
    case SetCustomVariableValueType::image:
        return RuleValueSchema::imageFilePath();
    default:
        break;
    }
    const std::optional<RuleValueType> valueType = setCustomVariableRuleValueType(type);
    return RuleValueSchema(RuleValueSchema::Init{.valueType = valueType.value_or(RuleValueType::string)});
}

std::optional<SetCustomVariableValueType> customVariableType(const Values& values) {
    const RuleComponentValue* type = entry(values, u"type"_s);
    return type && type->asString() ? setCustomVariableValueTypeFromRawValue(*type->asString())
                                    : std::nullopt;
}

/// The value the set-custom-variable action stores: "payload" of its "value" dictionary.
const RuleComponentValue* customVariablePayload(const Values& values) {
    const RuleComponentValue* value = entry(values, u"value"_s);
    const Values* dictionary = value ? value->asDictionary() : nullptr;
    return dictionary ? entry(*dictionary, u"payload"_s) : nullptr;
}

std::optional<QString> customVariableMessage(const Values& values, const RuleVariableScope& scope) {
    const std::optional<SetCustomVariableValueType> type = customVariableType(values);
    if (!type) {
        return std::nullopt;
    }
    const RuleComponentValue* name = entry(values, u"name"_s);
    if (name && name->asString()) {
        // One name holds one kind of value along a branch; the first earlier output with the
        // name decides.
        const RuleValueSchema expected = customVariableSchema(*type);
        for (const RuleActionVariableGroup& group : scope.actionVariableGroups) {
            const auto named = std::find_if(
                group.variables.begin(), group.variables.end(),
                [&](const RuleAvailableVariable& variable) { return variable.title == *name->asString(); });
            if (named == group.variables.end()) {
                continue;
            }
            if (named->schema != expected) {
                return u"Rename the Custom Variable “"_s + *name->asString() +
                       u"” because that name already uses a different type."_s;
            }
            break;
        }
    }
    const RuleComponentValue* payload = customVariablePayload(values);
    if (!payload) {
        return std::nullopt;
    }
    const auto boundVariableMessage = [&](RuleValueType wanted,
                                          const QString& message) -> std::optional<QString> {
        const std::optional<RuleVariableReference> reference = sourcedVariableReference(*payload);
        if (!reference) {
            return std::nullopt;
        }
        const std::optional<RuleAvailableVariable> variable = scope.availableVariable(*reference);
        return variable && variable->schema.valueType == wanted ? std::nullopt : std::optional(message);
    };
    if (*type == SetCustomVariableValueType::boolean) {
        return boundVariableMessage(RuleValueType::boolean, u"Choose an available Boolean Variable."_s);
    }
    if (*type == SetCustomVariableValueType::number) {
        return boundVariableMessage(RuleValueType::number, kNumberVariableMessage);
    }
    return std::nullopt;
}

std::optional<QString> waitUntilMessage(const Values& values) {
    const std::optional<RuleWaitUntilConfiguration> configuration =
        RuleWaitUntilConfiguration::fromConfigurationValues(values);
    if (!configuration) {
        return u"Choose a Common Variable, condition, and timeout."_s;
    }
    const QList<RuleVariableDefinition>& watchable = waitUntilCommonVariableDefinitions();
    const auto watched =
        std::find_if(watchable.begin(), watchable.end(), [&](const RuleVariableDefinition& definition) {
            return definition.key == configuration->expression.variable.key;
        });
    if (watched == watchable.end()) {
        return u"Choose an available Common Variable."_s;
    }
    if (!configuration->expression.supportedOperator(watched->schema)) {
        return localizedAppString(u"condition.operator.choose-valid"_s,
                                  u"Choose an available condition option."_s);
    }
    if (const std::optional<double> timeout = sourcedNumber(configuration->timeoutValue)) {
        const std::optional<qint64> seconds = RuleComponentValue::number(*timeout).integerValue();
        if (!seconds || *seconds < 1 || *seconds > kMaximumTimeout) {
            return waitUntilTimeoutRangeMessage();
        }
        return std::nullopt;
    }
    if (!sourcedVariableReference(configuration->timeoutValue)) {
        return u"Choose a timeout Number or Number Variable."_s;
    }
    return std::nullopt;
}

std::optional<QString> captureTargetMessage(const RuleComponentDefinition& definition, const Values& values,
                                            const Scope& scope) {
    for (const RuleParameterDefinition& parameter : definition.parameters) {
        if (parameter.schema != RuleValueSchema::captureTarget()) {
            continue;
        }
        const RuleCaptureTarget target =
            RuleCaptureTarget::fromComponentValue(valueOrNull(values, parameter.id));
        if (target.kind == RuleSpatialTargetKind::window && target.variable) {
            return windowVariableMessage(scope, *target.variable);
        }
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<QString> pointTargetMessage(const RuleComponentDefinition& definition, const Values& values,
                                          const Scope& scope) {
    for (const RuleParameterDefinition& parameter : definition.parameters) {
        if (parameter.schema != RuleValueSchema::pointTarget()) {
            continue;
        }
        const RulePointTarget target = RulePointTarget::fromComponentValue(valueOrNull(values, parameter.id));
        for (const RuleComponentValue* coordinate : {&target.xValue, &target.yValue}) {
            const std::optional<RuleVariableReference> reference = sourcedVariableReference(*coordinate);
            if (!reference) {
                continue;
            }
            const std::optional<RuleScopedVariable> found = lookUp(scope, *reference);
            if (!found || found->variable.schema.valueType != RuleValueType::number) {
                return u"Choose an available Number Variable for Position."_s;
            }
        }
        if (target.kind == RuleSpatialTargetKind::window && target.window) {
            return windowVariableMessage(scope, *target.window);
        }
        return std::nullopt;
    }
    return std::nullopt;
}

bool canBeText(RuleValueType type) {
    return type != RuleValueType::array && type != RuleValueType::dictionary;
}

/// The variables of one image source: an Image Variable must hold an image path; a folder's
/// name filter takes any variable that reads as text.
std::optional<QString> imageSourceMessage(const RuleComponentValue& value, const Scope& scope) {
    const RuleImageSourceConfiguration source = RuleImageSourceConfiguration::fromComponentValue(value);
    for (const RuleVariableReference& reference : source.variableReferences()) {
        const std::optional<RuleScopedVariable> found = lookUp(scope, reference);
        if (!found) {
            return unavailableVariableIncompleteMessage(reference);
        }
        if (source.source == RuleImageSourceKind::variable) {
            if (found->variable.schema != RuleValueSchema::imageFilePath()) {
                return unavailableVariableIncompleteMessage(reference);
            }
        } else if (!canBeText(found->variable.schema.valueType)) {
            return unsupportedTextReferenceMessage(found->variable.title);
        }
    }
    return std::nullopt;
}

std::optional<QString> imageSourcesMessage(const RuleComponentInstance& instance,
                                           const RuleComponentDefinition& definition, const Scope& scope) {
    const Values& values = instance.configuration.values;
    std::vector<RuleComponentValue> sources;
    for (const RuleParameterDefinition& parameter : definition.parameters) {
        const RuleComponentValue* value = entry(values, parameter.id);
        if (value && !value->isNull() && parameter.schema == RuleValueSchema::imageSource()) {
            sources.push_back(*value);
        }
    }
    if (instance.key.rawValue() == kSetCustomVariableKey &&
        customVariableType(values) == SetCustomVariableValueType::image) {
        if (const RuleComponentValue* payload = customVariablePayload(values)) {
            sources.push_back(*payload);
        }
    }
    for (const RuleComponentValue& source : sources) {
        if (std::optional<QString> message = imageSourceMessage(source, scope)) {
            return message;
        }
    }
    return std::nullopt;
}

std::optional<QString> shownContentMessage(const RuleComponentInstance& instance,
                                           const RuleComponentDefinition& definition, const Scope& scope) {
    if (!scope) {
        return std::nullopt;
    }
    for (const RuleParameterDefinition& parameter : definition.parameters) {
        if (parameter.schema.display != RuleValueDisplay::showContent) {
            continue;
        }
        const RuleContentPayload content = contentPayload(entry(instance.configuration.values, parameter.id));
        const RuleComponentValue payload = content.payload.value_or(RuleComponentValue());
        std::optional<QString> message;
        if (content.kind == RuleContentKind::image) {
            message = imageSourceMessage(payload, scope);
        } else if (content.kind == RuleContentKind::text) {
            QSet<RuleVariableReference> seen;
            message = RuleDraftValidator::compositionReferenceMessage(
                instance, parameter, RuleTextComposition::fromComponentValue(payload), scope, seen);
        }
        if (message) {
            return message;
        }
    }
    return std::nullopt;
}

std::optional<QString> fileResourceMessage(const RuleComponentDefinition& definition, const Values& values,
                                           const Scope& scope) {
    for (const RuleParameterDefinition& parameter : definition.parameters) {
        if (parameter.schema.display != RuleValueDisplay::fileResource) {
            continue;
        }
        const RuleFileResourceConfiguration resource =
            RuleFileResourceConfiguration::fromComponentValue(valueOrNull(values, parameter.id));
        if (resource.source != RuleFileResourceSource::variable || !resource.variable) {
            continue;
        }
        const std::optional<RuleFileResourceRequirement> requirement =
            ruleFileResourceRequirementFromParameterSchema(parameter.schema);
        const std::optional<RuleScopedVariable> found = lookUp(scope, *resource.variable);
        if (!requirement || !found ||
            !RuleFileResourceConfiguration::acceptsVariableSchema(found->variable.schema, *requirement)) {
            return unavailableVariableIncompleteMessage(*resource.variable);
        }
    }
    return std::nullopt;
}

bool isCompositionDisplay(RuleValueDisplay display) {
    return display == RuleValueDisplay::textComposition || display == RuleValueDisplay::stringComposition;
}

std::optional<QString> textCompositionsMessage(const RuleComponentInstance& instance,
                                               const RuleComponentDefinition& definition,
                                               const Scope& scope) {
    QList<const RuleParameterDefinition*> compositions;
    bool refersToVariable = false;
    for (const RuleParameterDefinition& parameter : definition.parameters) {
        if (!isCompositionDisplay(parameter.schema.display)) {
            continue;
        }
        compositions.append(&parameter);
        refersToVariable = refersToVariable || !RuleTextComposition::fromComponentValue(
                                                    valueOrNull(instance.configuration.values, parameter.id))
                                                    .variableReferences()
                                                    .empty();
    }
    if (!refersToVariable) {
        return std::nullopt;
    }
    QSet<RuleVariableReference> seen;
    for (const RuleParameterDefinition* parameter : compositions) {
        if (std::optional<QString> message = RuleDraftValidator::compositionReferenceMessage(
                instance, *parameter, std::nullopt, scope, seen)) {
            return message;
        }
    }
    return std::nullopt;
}

} // namespace

QString waitUntilTimeoutRangeMessage() { return u"Enter a timeout from 1 to 86,400 seconds."_s; }

bool isWaitUntilTimeout(const QString& componentKey, const QString& parameterID) {
    return componentKey == kWaitUntilKey && parameterID == u"timeoutDuration";
}

std::optional<QString> componentSpecificMessage(const RuleComponentInstance& instance,
                                                const RuleComponentDefinition& definition, const Scope& scope,
                                                bool scopeWasSupplied) {
    const Values& values = instance.configuration.values;
    if (std::optional<QString> message = numberVariableMessage(definition, values, scope)) {
        return message;
    }
    if (instance.key.rawValue() == kSetCustomVariableKey && scopeWasSupplied && scope) {
        if (std::optional<QString> message = customVariableMessage(values, *scope)) {
            return message;
        }
    }
    if (instance.key.rawValue() == kWaitUntilKey) {
        if (std::optional<QString> message = waitUntilMessage(values)) {
            return message;
        }
    }
    if (std::optional<QString> message = captureTargetMessage(definition, values, scope)) {
        return message;
    }
    if (std::optional<QString> message = pointTargetMessage(definition, values, scope)) {
        return message;
    }
    if (std::optional<QString> message = imageSourcesMessage(instance, definition, scope)) {
        return message;
    }
    if (std::optional<QString> message = shownContentMessage(instance, definition, scope)) {
        return message;
    }
    if (std::optional<QString> message = fileResourceMessage(definition, values, scope)) {
        return message;
    }
    return textCompositionsMessage(instance, definition, scope);
}

std::optional<QString> RuleDraftValidator::compositionReferenceMessage(
    const RuleComponentInstance& instance, const RuleParameterDefinition& parameter,
    const std::optional<RuleTextComposition>& composition, const std::optional<RuleVariableScope>& scope,
    QSet<RuleVariableReference>& seen) {
    const RuleTextComposition text = composition ? *composition
                                                 : RuleTextComposition::fromComponentValue(valueOrNull(
                                                       instance.configuration.values, parameter.id));
    // A string composition is handed on as one plain text, so every use must be a text.
    const bool isStringComposition = parameter.schema.display == RuleValueDisplay::stringComposition;
    for (const RuleVariableReference& reference : text.variableReferences()) {
        if (!isStringComposition) {
            if (seen.contains(reference)) {
                continue;
            }
            seen.insert(reference);
        }
        const std::optional<RuleScopedVariable> found = lookUp(scope, reference);
        if (!found) {
            return localizedAppStringWithBoldArguments(u"variable.unavailable-reference"_s,
                                                       u"Selected Variable {variable} is unavailable."_s,
                                                       {{u"variable"_s, localizedVariableTitle(reference)}});
        }
        const RuleValueType type = found->variable.schema.valueType;
        if (isStringComposition && type != RuleValueType::string) {
            return unsupportedTextReferenceMessage(found->variable.title);
        }
        if (!isStringComposition && !canBeText(type)) {
            return localizedAppStringWithBoldArguments(
                u"variable.unsupported-clipboard-reference"_s,
                u"Selected Variable {variable} cannot be used as clipboard text."_s,
                {{u"variable"_s, found->variable.title}});
        }
    }
    return std::nullopt;
}

} // namespace mivo
