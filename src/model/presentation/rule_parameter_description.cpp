#include "model/presentation/rule_parameter_description.h"

#include "model/configurations/rule_audio_output_device_selection.h"
#include "model/configurations/rule_hotkey.h"
#include "model/configurations/rule_image_source_configuration.h"
#include "model/configurations/rule_region_configuration.h"
#include "model/configurations/rule_sourced_value.h"
#include "model/configurations/window_target_options.h"
#include "model/definitions/component_support_texts.h"
#include "model/definitions/parameter_requirements.h"
#include "model/presentation/referenced_variables.h"
#include "model/presentation/resource_renderers.h"
#include "model/presentation/rule_number_condition_configuration.h"
#include "model/presentation/rule_schedule_date_time_layout.h"
#include "model/presentation/rule_scope_variable_lookup.h"
#include "model/presentation/target_input_renderers.h"
#include "model/schema/rule_value_schema.h"
#include "model/schema/value_formatting.h"

namespace mivo {

namespace {

using Part = RuleComponentDescriptionPart;
using Display = RuleValueDisplay;

constexpr qint64 kMaximumResizeSide = 32768;
constexpr qint64 kMaximumResizeScale = 1000;

RuleRenderedParameter single(const Part& part) { return {{part}, part.title}; }
RuleRenderedParameter partsOnly(const QList<Part>& parts) { return {parts, Part::plainText(parts)}; }

RuleRenderedParameter checkboxDescription(const RuleComponentValue& value, const QString& title) {
    const bool* flag = value.asBoolean();
    if (!flag) {
        return single(Part::tag(title, false));
    }
    // The title's words as the sentence needs them: "Play Sound" reads "play sound".
    const QString words = sentenceCased(title);
    return single(Part::tag(*flag ? words : QStringLiteral("do not ") + words, true));
}

RuleRenderedParameter imageFormatDescription(const RuleComponentValue& value) {
    const RuleImageConversionFormatSelection selection = imageConversionFormat(value);
    QString title = QStringLiteral("PNG");
    switch (selection.format) {
    case RuleImageConversionFormat::jpeg:
        title = QStringLiteral("JPEG");
        break;
    case RuleImageConversionFormat::heic:
        title = QStringLiteral("HEIC");
        break;
    case RuleImageConversionFormat::tiff:
        title = QStringLiteral("TIFF");
        break;
    case RuleImageConversionFormat::png:
        break;
    }
    return single(Part::tag(selection.isValid ? title : QStringLiteral("PNG"), selection.isValid));
}

RuleRenderedParameter imageResizeDescription(const RuleComponentValue& value,
                                             const RuleVariableLookup& scope) {
    const RuleImageResizeOptions options = imageResizeOptions(value);
    const RuleComponentValue::Dictionary entries =
        value.asDictionary() ? *value.asDictionary() : RuleComponentValue::Dictionary{};
    const auto inRange = [](qint64 number, qint64 maximum) {
        return number >= 1 && number <= maximum;
    };
    if (options.mode == RuleImageResizeMode::percentage) {
        const RulePreviewText scale =
            sourcedNumberText(QStringLiteral("scale"), options.scale, entries, scope);
        return single(Part::tag(QStringLiteral("to ") + scale.text + u'%',
                                options.hasValidMode && inRange(options.scale, kMaximumResizeScale) &&
                                    scale.isConfigured));
    }
    const RulePreviewText width =
        sourcedNumberText(QStringLiteral("maximumWidth"), options.maximumWidth, entries, scope);
    const RulePreviewText height =
        sourcedNumberText(QStringLiteral("maximumHeight"), options.maximumHeight, entries, scope);
    return single(Part::tag(QStringLiteral("within width ") + width.text + QStringLiteral(" px and height ") +
                                height.text + QStringLiteral(" px"),
                            options.hasValidMode && inRange(options.maximumWidth, kMaximumResizeSide) &&
                                inRange(options.maximumHeight, kMaximumResizeSide) && width.isConfigured &&
                                height.isConfigured));
}

RuleRenderedParameter regionPositionDescription(const RuleComponentValue& value) {
    const auto position = RuleRegionPositionConfiguration::fromComponentValue(value);
    if (position.unsupportedModeRawValue) {
        return {{Part::text(QStringLiteral("with position")),
                 Part::unsupportedTag(
                     QStringLiteral("Unsupported"),
                     QStringLiteral("This position mode is unsupported. Choose another option."))},
                QStringLiteral("with position Unsupported")};
    }
    const QString lead = position.mode == RuleRegionPositionMode::coordinates
                             ? QStringLiteral("starting from the top-left at")
                             : QStringLiteral("from the");
    const QString summary = position.summary(QStringLiteral("px"));
    return {{Part::text(lead), Part::tag(summary, position.isValid())}, lead + u' ' + summary};
}

RuleRenderedParameter regionSizeDescription(const RuleComponentValue& value) {
    const auto size = RuleRegionSizeConfiguration::fromComponentValue(value);
    const QString summary = size.summary(QStringLiteral("px"));
    const Part tag =
        size.unsupportedModeRawValue
            ? Part::unsupportedTag(summary,
                                   QStringLiteral("This size mode is unsupported. Choose another option."))
            : Part::tag(summary, size.isValid());
    return {{Part::text(QStringLiteral("with a size of")), tag}, QStringLiteral("with a size of ") + summary};
}

RuleRenderedParameter modifiersDescription(const RuleComponentValue& value) {
    const QString* text = value.asString();
    const RuleHotkey::Modifiers modifiers =
        text ? RuleHotkey::Modifiers::fromText(*text) : RuleHotkey::Modifiers();
    if (modifiers.isEmpty()) {
        return {};
    }
    const QString keys = modifiers.displayText();
    return {{Part::text(QStringLiteral("while holding")), Part::tag(keys, true)},
            QStringLiteral("while holding ") + keys};
}

RuleRenderedParameter windowPositionDescription(const RuleComponentValue& value, bool isConfigured) {
    const auto* entries = value.asDictionary();
    const auto preset = entries ? ruleWindowPositionPresetFromComponentValue(*entries) : std::nullopt;
    return single(Part::tag(preset ? option(*preset).localizedSentenceTitle() : QStringLiteral("Position"),
                            isConfigured));
}

bool isParameterConfigured(const RuleSentenceContext& context, const RuleComponentValue::Dictionary& values,
                           const RuleParameterDefinition& parameter) {
    return context.hasConfiguredValue ? context.hasConfiguredValue(values, parameter)
                                      : hasConfiguredValue(parameter, values);
}

} // namespace

RuleRenderedParameter parameterDescription(const RuleParameterDefinition& parameter,
                                           const RuleComponentInstance& instance,
                                           const QList<RuleParameterDefinition>& parameters,
                                           const RuleSentenceContext& context) {
    const RuleComponentValue::Dictionary& values = instance.configuration.values;
    const auto stored = values.find(parameter.id);
    const RuleComponentValue value = stored != values.end() ? stored->second : RuleComponentValue::null();
    const bool configured = isParameterConfigured(context, values, parameter);
    const QString title = localizedParameterTitle(parameter);
    const RuleVariableLookup& scope = context.scope;
    const bool redacts = context.redactsText;

    if (parameter.id == u"targetRuleID") {
        return ruleTargetDescription(value, context.displayContext);
    }
    if (parameter.schema.valueType == RuleValueType::number) {
        if (const auto reference = sourcedVariableReference(value)) {
            return variableReferenceDescription(*reference, scope, [&](const RuleLookedUpVariable& variable) {
                return variableRangeInfoText(parameter.id, variable.schema);
            });
        }
    }
    switch (parameter.schema.display) {
    case Display::applicationList:
        return applicationListDescription(value, title, parameter.configuredValuePrefix);
    case Display::audioOutputDevicePicker: {
        const auto selection = audioOutputDeviceSelection(value);
        if (!selection) {
            return single(Part::tag(title, false));
        }
        return single(Part::tag(
            selection->name.isEmpty() ? QStringLiteral("Audio Output Device") : selection->name, true));
    }
    case Display::urlApplicationPicker:
        return urlApplicationDescription(value, title);
    case Display::openApplication:
        return openApplicationDescription(value, scope);
    case Display::appleScriptEditor:
    case Display::shellScriptEditor:
        return scriptSourceDescription(value, title,
                                       parameter.schema.display == Display::shellScriptEditor
                                           ? RuleScriptFileFormat::shellScript
                                           : RuleScriptFileFormat::appleScript,
                                       redacts);
    case Display::checkbox:
        return checkboxDescription(value, title);
    case Display::customVariableValue:
        return customVariableValueDescription(value, instance, scope, redacts, title);
    case Display::fileResource:
        return fileResourceDescription(parameter.schema, value, scope, redacts);
    case Display::imageConversion:
        return imageFormatDescription(value);
    case Display::imageResize:
        return imageResizeDescription(value, scope);
    case Display::imageSource:
        return imageSourceDescription(value, scope, QStringLiteral("the"), redacts, title);
    case Display::keyboardInputSequence:
        return keyboardInputDescription(value, redacts);
    case Display::regionPosition:
        return regionPositionDescription(value);
    case Display::regionSize:
        return regionSizeDescription(value);
    case Display::modifierPicker:
        return modifiersDescription(value);
    case Display::numberCondition:
        return numberConditionDescription(parameter.schema, value);
    case Display::scheduleDateTime:
        return scheduleDateTimeDescription(
            parameter, value, instance, parameters,
            [&](const RuleParameterDefinition& field) {
                return isParameterConfigured(context, values, field);
            },
            redacts);
    case Display::showContent:
        return showContentDescription(value, scope, redacts);
    case Display::screenPicker:
        return single(Part::tag(context.displayContext.screenTitle(value), configured));
    case Display::captureTarget:
        return partsOnly(captureTargetDescription(value, scope, context.displayContext, configured));
    case Display::pointTarget:
        return pointTargetDescription(value, scope, context.displayContext);
    case Display::shortcutPicker:
        return shortcutDescription(value, title, configured, redacts, context.shortcuts);
    case Display::textComposition:
    case Display::stringComposition:
        return textCompositionDescription(value, scope, redacts, title, parameter.configuredValuePrefix,
                                          parameter.additionalItemPlaceholder,
                                          parameter.schema.display == Display::stringComposition
                                              ? RuleRequiredValueType(RuleValueType::string)
                                              : std::nullopt);
    case Display::windowPosition:
        return windowPositionDescription(value, configured);
    case Display::windowSize:
        return single(Part::tag(regionSizeTitle(value), configured));
    case Display::windowTarget:
        return partsOnly(windowTargetDescription(value, scope));
    default:
        break;
    }
    const RulePreviewText preview = previewText(
        parameter.schema, configured ? value : RuleComponentValue::null(), title, configured, redacts);
    return single(Part::tag(preview.text, preview.isConfigured));
}

std::optional<QString> descriptionPlainText(const RuleComponentInstance& instance,
                                            const QList<RuleParameterDefinition>& parameters,
                                            const QList<RuleComponentDescriptionSegment>& segments,
                                            const RuleSentenceContext& context, bool dropsTrailingPeriod) {
    QStringList pieces;
    bool lastPieceIsSkeletonText = false;
    for (const RuleComponentDescriptionSegment& segment : segments) {
        // The skeleton's words are trimmed, also where an adjustment left a space at a cut.
        const QString piece =
            segment.asText()
                ? segment.asText()->trimmed()
                : parameterDescription(*segment.asParameter(), instance, parameters, context).text;
        if (!piece.isEmpty()) {
            pieces.append(piece);
            lastPieceIsSkeletonText = segment.asText() != nullptr;
        }
    }
    // Only the skeleton's own closing full stop goes: a value the user typed keeps its stop.
    if (dropsTrailingPeriod && lastPieceIsSkeletonText && pieces.last().endsWith(u'.')) {
        pieces.last().chop(1);
    }
    QString result;
    for (const QString& piece : std::as_const(pieces)) {
        if (piece.isEmpty()) {
            continue;
        }
        if (!result.isEmpty() && !isAttachedPunctuation(piece)) {
            result.append(u' ');
        }
        result.append(piece);
    }
    for (const char* spaced : {" .", " ,", " !", " ?"}) {
        result.replace(QString::fromLatin1(spaced), QString::fromLatin1(spaced + 1));
    }
    result = result.trimmed();
    if (result.isEmpty()) {
        return std::nullopt;
    }
    return result;
}

RuleVariableScope sentenceVariableScope(const RuleComponentInstance& instance, RuleComponentKind kind,
                                        const QList<RuleParameterDefinition>& parameters,
                                        const RuleNode* root, const RuleComponentCatalog& catalog) {
    const RuleComponentValue::Dictionary& values = instance.configuration.values;
    const bool refersToVariable =
        std::any_of(parameters.begin(), parameters.end(), [&](const RuleParameterDefinition& parameter) {
            const auto stored = values.find(parameter.id);
            return !referencedVariables(stored != values.end() ? &stored->second : nullptr, parameter)
                        .isEmpty();
        });
    if (!refersToVariable) {
        return RuleVariableScope::empty();
    }
    if (!root) {
        return RuleVariableScope::commonOnly();
    }
    return RuleVariableScope::forInstance(instance.id, ruleNodeKind(kind), *root, catalog)
        .value_or(RuleVariableScope::empty());
}

std::optional<QString> descriptionPlainText(const RuleComponentInstance& instance, RuleComponentKind kind,
                                            const QList<RuleParameterDefinition>& parameters,
                                            const QList<RuleComponentDescriptionSegment>& segments,
                                            const RuleNode* root, const RuleComponentCatalog& catalog,
                                            const RuleValueDisplayContext& displayContext, bool redactsText,
                                            bool dropsTrailingPeriod,
                                            const RuleShortcutCatalogSnapshot& shortcuts) {
    const RuleScopeVariableLookup scope(sentenceVariableScope(instance, kind, parameters, root, catalog));
    const RuleSentenceContext context{scope, displayContext, {}, redactsText, shortcuts};
    return descriptionPlainText(instance, parameters, segments, context, dropsTrailingPeriod);
}

} // namespace mivo
