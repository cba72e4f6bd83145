#include "ui/value_editing/rule_component_inline_description.h"

#include "model/schema/value_formatting.h"

namespace mivo {

using Kind = RuleComponentInlineEditorPart::Kind;

QList<RuleComponentDescriptionPart> descriptionParts(const QList<RuleComponentDescriptionSegment>& segments) {
    QList<RuleComponentDescriptionPart> parts;
    for (const RuleComponentDescriptionSegment& segment : segments) {
        if (const QString* text = segment.asText()) {
            for (const QString& word : sentenceWords(*text)) {
                parts.append(RuleComponentDescriptionPart::text(word));
            }
        } else if (const RuleParameterDefinition* parameter = segment.asParameter()) {
            parts.append(RuleComponentDescriptionPart::parameterSlot(*parameter));
        }
    }
    return parts;
}

QList<RuleComponentInlineEditorPart> sentenceParts(const RuleComponentEditorPresentationContext& context) {
    QList<RuleComponentInlineEditorPart> parts;
    for (const RuleComponentDescriptionPart& part : descriptionParts(context.presentation.segments)) {
        if (part.kind == RuleComponentDescriptionPart::Kind::parameter && part.parameter) {
            parts.append(inlineEditorParts(*part.parameter, context));
        } else {
            parts.append(RuleComponentInlineEditorPart::word(part.title));
        }
    }
    return parts;
}

bool hasEditableParts(const QList<RuleComponentInlineEditorPart>& parts) {
    return std::any_of(parts.begin(), parts.end(), [](const RuleComponentInlineEditorPart& part) {
        return part.kind != Kind::text && part.kind != Kind::lineBreak;
    });
}

QString plainSentenceText(const QList<RuleComponentDescriptionSegment>& segments) {
    QStringList words;
    for (const RuleComponentDescriptionPart& part : descriptionParts(segments)) {
        if (part.kind != RuleComponentDescriptionPart::Kind::parameter) {
            words.append(part.title);
        }
    }
    return words.join(u' ');
}

std::optional<ComponentEditorAnalyticsContext>
partAnalyticsContext(const RuleComponentInlineEditorPart& part,
                     const std::optional<ComponentEditorAnalyticsContext>& environment) {
    if (!environment || !part.parameter) {
        return environment;
    }
    return environment->forParameter(part.parameter->id, part.parameter->schema.display);
}

RuleComponentSentencePieceFlags sentencePieceFlags(const RuleComponentInlineEditorPart& part) {
    RuleComponentSentencePieceFlags flags;
    if (part.kind == Kind::text) {
        flags.joinsPrevious = isAttachedPunctuation(part.text);
        flags.joinsNext = part.text.endsWith(u':');
    } else if (part.kind == Kind::lineBreak) {
        flags.startsNewRow = true;
        flags.joinsNext = true;
    }
    return flags;
}

} // namespace mivo
