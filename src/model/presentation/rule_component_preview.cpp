#include "model/presentation/rule_component_preview.h"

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
    if (const auto* array = value->asArray()) {
        return !array->empty();
    }
    if (const auto* texts = value->asStringList()) {
        return !texts->isEmpty();
    }
    return false;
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

} // namespace

RuleComponentPresentationDescriptor adjustedDescriptor(const RuleComponentInstance& instance,
                                                       RuleComponentPresentationDescriptor descriptor) {
    const QString& key = instance.key.rawValue();
    if (key == u"action.feedback.show-text-or-image") {
        const RuleComponentValue* sticky = configuredValue(instance, QStringLiteral("withStickyWindow"));
        const bool* on = sticky ? sticky->asBoolean() : nullptr;
        if (!on || !*on) {
            descriptor.segments = withoutStickyWindowClause(std::move(descriptor.segments));
        }
    } else if ((key == u"action.run-apple-script" || key == u"action.run-shell-script") &&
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
    if (instance.key.rawValue() == u"action.clipboard.set-image") {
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
