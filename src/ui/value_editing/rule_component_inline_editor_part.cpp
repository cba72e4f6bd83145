#include "ui/value_editing/rule_component_inline_editor_part.h"

#include "model/configurations/rule_region_configuration.h"
#include "model/configurations/rule_text_composition.h"
#include "model/presentation/rule_schedule_date_time_layout.h"
#include "model/schema/value_formatting.h"
#include "ui/value_editing/rule_inline_composite_editors.h"

namespace mivo {

namespace {

using Part = RuleComponentInlineEditorPart;
using Kind = RuleComponentInlineEditorPart::Kind;

/// Steps 2 to 4 of a list run: the prefix, an item part per shown item, the add part.
QList<Part> listParts(const RuleParameterDefinition& parameter,
                      const RuleInlineVariantValueCollection& collection, Kind itemKind, Kind addKind) {
    QList<Part> parts;
    if (parameter.configuredValuePrefix) {
        parts.append(Part::word(*parameter.configuredValuePrefix));
    }
    for (int index : collection.itemIndices()) {
        parts.append(Part::of(itemKind, parameter, index));
    }
    if (collection.canAddItem()) {
        parts.append(Part::of(addKind, parameter));
    }
    return parts;
}

} // namespace

Part Part::word(QString text) {
    Part part;
    part.text = std::move(text);
    return part;
}

Part Part::of(Kind kind, const RuleParameterDefinition& parameter, int index) {
    Part part;
    part.kind = kind;
    part.parameter = parameter;
    part.index = index;
    return part;
}

Part Part::lineBreak() {
    Part part;
    part.kind = Kind::lineBreak;
    return part;
}

RuleInlineVariantValueCollection
applicationListCollection(const RuleParameterDefinition& parameter,
                          const RuleComponentEditorPresentationContext& context) {
    return {parameter.schema.cardinality, context.binding(parameter),
            RuleComponentValue::application(RuleApplicationReference{}), std::nullopt,
            std::max<qint64>(parameter.minimumItemCount, 0)};
}

RuleInlineVariantValueCollection textCompositionCollection(const RuleParameterDefinition& parameter,
                                                           const RuleValueBinding& value,
                                                           qint64 minimumItemCount) {
    return {parameter.schema.cardinality, value, RuleTextFragment::defaultComponentValue(), std::nullopt,
            std::max<qint64>(minimumItemCount, 0)};
}

QList<Part> applicationListParts(const RuleParameterDefinition& parameter,
                                 const RuleComponentEditorPresentationContext& context) {
    return listParts(parameter, applicationListCollection(parameter, context), Kind::applicationListItem,
                     Kind::applicationListAdd);
}

QList<Part> textCompositionParts(const RuleParameterDefinition& parameter,
                                 const RuleComponentEditorPresentationContext& context,
                                 qint64 minimumItemCount, bool usesOwnMinimum) {
    const qint64 minimum = usesOwnMinimum ? parameter.minimumItemCount : minimumItemCount;
    return listParts(parameter, textCompositionCollection(parameter, context.binding(parameter), minimum),
                     Kind::textCompositionItem, Kind::textCompositionAdd);
}

QList<Part> scheduleDateTimeInlineParts(const RuleParameterDefinition& parameter,
                                        const RuleComponentEditorPresentationContext& context) {
    const RuleComponentValue value = context.binding(parameter).get();
    QString mode = QStringLiteral("once");
    if (const QString* stored = value.asString()) {
        mode = *stored;
    } else if (parameter.defaultValue && parameter.defaultValue->asString()) {
        mode = *parameter.defaultValue->asString();
    }
    const RuleScheduleDateTimeLayout layout = RuleScheduleDateTimeLayout::forRepeat(mode);
    QList<Part> parts;
    for (const auto& fragment :
         RuleScheduleDateTimeLayout::localizedFragments(layout.mode, layout.fragments)) {
        if (const QString* words = fragment.asText()) {
            for (const QString& word : sentenceWords(*words)) {
                parts.append(Part::word(word));
            }
        } else if (const auto* field = fragment.asParameter()) {
            for (const RuleParameterDefinition& candidate : context.presentation.parameters) {
                if (candidate.id == field->id) {
                    Part part = Part::of(Kind::inlineValue, candidate);
                    part.preferredWidth = field->width;
                    parts.append(part);
                    break;
                }
            }
        }
    }
    return parts;
}

QString regionPositionLeadPhrase(const RuleComponentValue& value) {
    const RuleRegionPositionConfiguration configuration =
        RuleRegionPositionConfiguration::fromComponentValue(value);
    if (configuration.unsupportedModeRawValue) {
        return QStringLiteral("with position");
    }
    return configuration.mode == RuleRegionPositionMode::coordinates
               ? QStringLiteral("starting from the top-left at")
               : QStringLiteral("from the");
}

QList<Part> inlineEditorParts(const RuleParameterDefinition& parameter,
                              const RuleComponentEditorPresentationContext& context) {
    if (std::optional<QList<Part>> composite = compositeInlineEditorParts(parameter, context)) {
        return *composite;
    }
    const auto with = [&parameter](Kind kind) {
        return Part::of(kind, parameter);
    };
    switch (parameter.schema.display) {
    case RuleValueDisplay::applicationList:
        return applicationListParts(parameter, context);
    case RuleValueDisplay::openApplication:
        return {with(Kind::openApplication)};
    case RuleValueDisplay::appleScriptEditor:
    case RuleValueDisplay::shellScriptEditor:
        return {with(Kind::scriptSourceMode), with(Kind::scriptSourceValue)};
    case RuleValueDisplay::fileResource:
        return {with(Kind::fileResource)};
    case RuleValueDisplay::regionPosition: {
        Part position = with(Kind::regionPosition);
        return {Part::word(regionPositionLeadPhrase(context.binding(parameter).get())), position};
    }
    case RuleValueDisplay::regionSize:
        return {Part::word(QStringLiteral("with a size of")), with(Kind::regionSize)};
    case RuleValueDisplay::modifierPicker:
        return {Part::word(QStringLiteral("while holding")), with(Kind::component)};
    case RuleValueDisplay::scheduleDateTime:
        return scheduleDateTimeInlineParts(parameter, context);
    case RuleValueDisplay::pointTarget: {
        Part target = with(Kind::pointTarget);
        Part coordinates = with(Kind::pointTarget);
        coordinates.pointFragment = RulePointTargetEditorFragment::coordinates;
        return {target, Part::word(QStringLiteral("at")), coordinates};
    }
    case RuleValueDisplay::textComposition:
    case RuleValueDisplay::stringComposition:
        return textCompositionParts(parameter, context, 0, true);
    // Keyboard input, number condition, image source and capture target runs come from
    // `compositeInlineEditorParts`.
    default:
        return {with(Kind::component)};
    }
}

} // namespace mivo
