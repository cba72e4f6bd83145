#include "model/presentation/target_input_renderers.h"

#include "model/configurations/rule_capture_target.h"
#include "model/configurations/rule_keyboard_input.h"
#include "model/configurations/rule_point_target.h"
#include "model/configurations/rule_sourced_value.h"
#include "model/configurations/rule_spatial_target_kind.h"
#include "model/configurations/rule_window_target.h"
#include "model/configurations/window_target_options.h"
#include "model/presentation/resource_renderers.h"
#include "model/presentation/rule_spatial_window_target_presentation.h"
#include "model/presentation/rule_variable_scope.h"
#include "shared/localization.h"

#include <cmath>

namespace mivo {

namespace {

using Part = RuleComponentDescriptionPart;

// A window variable: configured when the node can see a variable holding a window.
Part windowVariablePart(const std::optional<RuleVariableReference>& reference,
                        const RuleVariableLookup& scope) {
    const RuleVariableScope* variables = scope.variableScope();
    const RuleSpatialWindowTargetPresentation window = RuleSpatialWindowTargetPresentation::resolve(
        reference, variables ? *variables : RuleVariableScope::empty());
    return Part::variableTag(window.title, window.isConfigured, window.isUnavailable, window.unavailableHelp,
                             window.availabilityHelp);
}

QString windowSourceWords(RuleWindowTargetSource source) {
    const auto& fields = RuleValueSchema::windowTarget().fields;
    const QString key = rawValue(source);
    if (fields) {
        for (const RuleValueField& field : *fields) {
            if (field.id != u"source") {
                continue;
            }
            for (const RuleValueOption& option : field.schema.options) {
                if (option.key == key) {
                    return option.localizedSentenceTitle();
                }
            }
        }
    }
    switch (source) {
    case RuleWindowTargetSource::application:
        return QStringLiteral("the specified application");
    case RuleWindowTargetSource::allApplications:
        return QStringLiteral("all applications");
    case RuleWindowTargetSource::variable:
        break;
    }
    return QStringLiteral("the specified window");
}

Part screenPart(const std::optional<QString>& identifier, const RuleValueDisplayContext& context) {
    return Part::tag(
        context.screenTitle(identifier ? RuleComponentValue::string(*identifier) : RuleComponentValue()),
        identifier.has_value());
}

} // namespace

RuleRenderedParameter showContentDescription(const RuleComponentValue& value, const RuleVariableLookup& scope,
                                             bool redactsText) {
    const auto* entries = value.asDictionary();
    const auto type = entries ? entries->find(QStringLiteral("type")) : decltype(entries->end()){};
    const auto payload = entries ? entries->find(QStringLiteral("payload")) : decltype(entries->end()){};
    const QString* kind = entries && type != entries->end() ? type->second.asString() : nullptr;
    if (kind && payload != entries->end()) {
        if (*kind == u"image") {
            return imageSourceDescription(payload->second, scope, QStringLiteral("from the"), redactsText);
        }
        if (*kind == u"text") {
            return textCompositionDescription(
                payload->second, scope, redactsText,
                localizedAppString(QStringLiteral("value.text"), QStringLiteral("Text")), std::nullopt,
                std::nullopt, std::nullopt);
        }
    }
    const QString content = QStringLiteral("Content");
    return {{Part::tag(content, false)}, content};
}

RuleRenderedParameter applicationListDescription(const RuleComponentValue& value,
                                                 const QString& parameterTitle,
                                                 const std::optional<QString>& configuredValuePrefix) {
    const RuleComponentValue::Array* elements = value.asArray();
    if (!elements) {
        return {{Part::tag(parameterTitle, false)}, parameterTitle};
    }
    QList<Part> parts;
    QStringList names;
    for (const RuleComponentValue& element : *elements) {
        const RuleApplicationReference* application = element.asApplication();
        if (!application || !application->isSpecified()) {
            continue;
        }
        const QString shown = applicationDisplayName(*application, QStringLiteral("Application"));
        names.append(shown);
        parts.append(Part::tag(shown, true));
    }
    if (names.isEmpty()) {
        return {};
    }
    QString text = names.join(QStringLiteral(", "));
    if (configuredValuePrefix) {
        parts.prepend(Part::text(*configuredValuePrefix));
        text = *configuredValuePrefix + u' ' + text;
    }
    return {parts, text};
}

RuleRenderedParameter keyboardInputDescription(const RuleComponentValue& value, bool redactsText) {
    const QList<RuleKeyboardInputItem> items = RuleKeyboardInputSequence::fromComponentValue(value);
    if (items.isEmpty()) {
        const QString input = QStringLiteral("Input");
        return {{Part::tag(input, false)}, input};
    }
    QList<Part> parts;
    QStringList titles;
    for (const RuleKeyboardInputItem& item : items) {
        Part part;
        if (item.source == RuleKeyboardInputSource::key) {
            part = item.keystroke ? Part::tag(item.keystroke->combination().displayText(), true)
                                  : Part::tag(QStringLiteral("Click to record"), false);
        } else if (item.text.isEmpty()) {
            part = Part::tag(QStringLiteral("Text"), false);
        } else if (redactsText) {
            const QString redacted = redactedValueText();
            part = Part::tag(redacted.isEmpty() ? QStringLiteral("Redacted") : redacted, true);
        } else {
            part = Part::tag(item.text, true);
        }
        titles.append(part.title);
        parts.append(part);
    }
    return {parts, titles.join(QStringLiteral(" then "))};
}

QList<RuleComponentDescriptionPart> windowTargetDescription(const RuleComponentValue& value,
                                                            const RuleVariableLookup& scope) {
    const RuleWindowTarget target = RuleWindowTarget::fromComponentValue(value);
    const Part source = Part::tag(windowSourceWords(target.source), true);
    switch (target.source) {
    case RuleWindowTargetSource::application: {
        const QString fallback =
            localizedAppString(QStringLiteral("value.application"), QStringLiteral("Application"));
        const QString name =
            target.application ? applicationDisplayName(*target.application, fallback) : fallback;
        return {source, Part::tag(name, target.application && target.application->isSpecified()),
                Part::tag(option(target.scope).localizedSentenceTitle(), true)};
    }
    case RuleWindowTargetSource::allApplications:
        return {source};
    case RuleWindowTargetSource::variable:
        break;
    }
    return {source, windowVariablePart(target.variable, scope)};
}

QList<RuleComponentDescriptionPart> captureTargetDescription(const RuleComponentValue& value,
                                                             const RuleVariableLookup& scope,
                                                             const RuleValueDisplayContext& context,
                                                             bool isConfigured) {
    const RuleCaptureTarget target = RuleCaptureTarget::fromComponentValue(value);
    QList<Part> parts{Part::tag(option(target.kind).localizedSentenceTitle(), isConfigured)};
    if (target.kind == RuleSpatialTargetKind::window) {
        parts.append(Part::text(QStringLiteral("using")));
        parts.append(windowVariablePart(target.variable, scope));
        return parts;
    }
    const Part mode = Part::tag(option(target.screenMode).localizedSentenceTitle(), isConfigured);
    if (target.screenMode == RuleCaptureScreenMode::captureOnRun) {
        parts.append({Part::text(QStringLiteral("as")), mode});
        return parts;
    }
    parts.append({Part::text(QStringLiteral("from")), screenPart(target.screenIdentifier, context),
                  Part::text(QStringLiteral("as")), mode});
    if (target.screenMode == RuleCaptureScreenMode::specifiedArea) {
        parts.append(captureRegionParts(target.regionPosition(), target.regionSize(), QStringLiteral("pt")));
    }
    return parts;
}

QList<RuleComponentDescriptionPart> captureRegionParts(const RuleRegionPositionConfiguration& position,
                                                       const RuleRegionSizeConfiguration& size,
                                                       const QString& unit) {
    QList<Part> parts;
    if (position.unsupportedModeRawValue) {
        parts.append({Part::text(QStringLiteral("with position")),
                      Part::unsupportedTag(
                          QStringLiteral("Unsupported"),
                          QStringLiteral("This position mode is unsupported. Choose another option."))});
    } else {
        parts.append(Part::text(position.mode == RuleRegionPositionMode::coordinates
                                    ? QStringLiteral("starting from the top-left at")
                                    : QStringLiteral("from the")));
        parts.append(Part::tag(position.summary(unit), position.isValid()));
    }
    parts.append(Part::text(QStringLiteral("with a size of")));
    if (size.unsupportedModeRawValue) {
        parts.append(
            Part::unsupportedTag(QStringLiteral("Unsupported"),
                                 QStringLiteral("This size mode is unsupported. Choose another option.")));
    } else {
        parts.append(Part::tag(size.summary(unit), size.isValid()));
    }
    return parts;
}

RuleRenderedParameter pointTargetDescription(const RuleComponentValue& value, const RuleVariableLookup& scope,
                                             const RuleValueDisplayContext& context) {
    const RulePointTarget target = RulePointTarget::fromComponentValue(value);
    const bool isPercentage = target.coordinateMode == RulePointCoordinateMode::percentage;
    QList<Part> parts{target.kind == RuleSpatialTargetKind::window
                          ? windowVariablePart(target.window, scope)
                          : screenPart(target.screenIdentifier, context)};
    parts.append({Part::text(QStringLiteral("at")),
                  pointCoordinatePart(target.xValue, QStringLiteral("X"), isPercentage, scope),
                  Part::text(QStringLiteral(",")),
                  pointCoordinatePart(target.yValue, QStringLiteral("Y"), isPercentage, scope),
                  Part::tag(isPercentage ? QStringLiteral("%") : QStringLiteral("pt"), true)});
    return {parts, Part::plainText(parts)};
}

RuleComponentDescriptionPart pointCoordinatePart(const RuleComponentValue& coordinate,
                                                 const QString& fallbackTitle, bool isPercentage,
                                                 const RuleVariableLookup& scope) {
    if (const auto reference = sourcedVariableReference(coordinate)) {
        return variableReferenceDescription(*reference, scope).parts.first();
    }
    if (const auto number = sourcedNumber(coordinate)) {
        const bool valid = std::isfinite(*number) && *number >= 0 && (!isPercentage || *number <= 100);
        return Part::tag(sentenceNumberText(*number), valid);
    }
    return Part::tag(fallbackTitle, false);
}

} // namespace mivo
