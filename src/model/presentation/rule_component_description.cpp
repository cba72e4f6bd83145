#include "model/presentation/rule_component_description.h"

#include "model/configurations/rule_value_editor_kind.h"
#include "model/definitions/component_support_texts.h"
#include "model/schema/value_formatting.h"
#include "shared/localization.h"
#include "shared/localization_stamp.h"
#include "shared/stamped_cache.h"

#include <QHash>
#include <unordered_map>

namespace mivo {

QString RuleComponentDescriptionSegment::identity() const {
    if (const QString* words = asText()) {
        return QStringLiteral("text:") + *words;
    }
    return QStringLiteral("parameter:") + asParameter()->id;
}

QString RuleComponentDescriptionSegment::textPiece(qsizetype index,
                                                   const QList<RuleComponentDescriptionSegment>& segments) {
    if (index < 0) {
        return {};
    }
    qsizetype position = 0;
    for (const RuleComponentDescriptionSegment& segment : segments) {
        if (const QString* words = segment.asText()) {
            if (position == index) {
                return words->trimmed();
            }
            ++position;
        }
    }
    return {};
}

std::optional<QList<RuleSentenceTemplateSegment>>
RuleSentenceTemplateSegment::parse(const QString& text, const std::optional<QSet<QString>>& allowedNames) {
    if (text.isEmpty()) {
        return std::nullopt;
    }
    QList<RuleSentenceTemplateSegment> result;
    QString buffer;
    const auto flush = [&] {
        const QString words = buffer.trimmed();
        if (!words.isEmpty()) {
            result.append({Kind::text, words});
        }
        buffer.clear();
    };
    qsizetype index = 0;
    while (index < text.size()) {
        const QChar c = text.at(index);
        if (c != u'{') {
            buffer.append(c);
            ++index;
            continue;
        }
        const qsizetype close = text.indexOf(u'}', index + 1);
        if (close < 0) {
            return std::nullopt;
        }
        const QString name = text.mid(index + 1, close - index - 1);
        if (name.isEmpty() || (allowedNames && !allowedNames->contains(name))) {
            return std::nullopt;
        }
        flush();
        result.append({Kind::component, name});
        index = close + 1;
    }
    flush();
    if (result.isEmpty()) {
        return std::nullopt;
    }
    return result;
}

RuleComponentDescriptionPart RuleComponentDescriptionPart::text(QString text) {
    RuleComponentDescriptionPart part;
    part.kind = Kind::text;
    part.title = std::move(text);
    return part;
}

RuleComponentDescriptionPart RuleComponentDescriptionPart::parameterSlot(RuleParameterDefinition parameter) {
    RuleComponentDescriptionPart part;
    part.kind = Kind::parameter;
    part.title = parameter.title;
    part.parameter = std::move(parameter);
    return part;
}

RuleComponentDescriptionPart RuleComponentDescriptionPart::tag(QString title, bool isConfigured) {
    RuleComponentDescriptionPart part;
    part.kind = Kind::tag;
    part.title = std::move(title);
    part.isConfigured = isConfigured;
    return part;
}

RuleComponentDescriptionPart RuleComponentDescriptionPart::unsupportedTag(QString title, QString help) {
    RuleComponentDescriptionPart part;
    part.kind = Kind::unsupportedTag;
    part.title = std::move(title);
    part.help = std::move(help);
    return part;
}

RuleComponentDescriptionPart RuleComponentDescriptionPart::variableTag(
    QString title, bool isConfigured, bool isUnavailable, std::optional<QString> unavailableHelp,
    std::optional<QString> availabilityHelp, std::optional<QString> infoHelp) {
    RuleComponentDescriptionPart part;
    part.kind = Kind::variableTag;
    part.title = std::move(title);
    part.isConfigured = isConfigured;
    part.isUnavailable = isUnavailable;
    part.unavailableHelp = std::move(unavailableHelp);
    part.availabilityHelp = std::move(availabilityHelp);
    part.infoHelp = std::move(infoHelp);
    return part;
}

QString RuleComponentDescriptionPart::plainText(const QList<RuleComponentDescriptionPart>& parts) {
    QString result;
    for (const RuleComponentDescriptionPart& part : parts) {
        QString piece = part.title;
        if (part.kind == Kind::parameter && part.parameter) {
            piece = localizedParameterTitle(*part.parameter);
        }
        if (!result.isEmpty() && (piece.isEmpty() || !isAttachedPunctuation(piece))) {
            result.append(u' ');
        }
        result.append(piece);
    }
    return result;
}

std::optional<QList<RuleComponentDescriptionSegment>>
summaryTemplateSegments(const RuleComponentDefinition& definition, const QString& summaryTemplate) {
    QHash<QString, RuleParameterDefinition> parametersByID;
    for (const RuleParameterDefinition& parameter : definition.parameters) {
        parametersByID.insert(parameter.id, parameter);
    }
    const QList<QString> ids = parametersByID.keys();
    const auto parsed =
        RuleSentenceTemplateSegment::parse(summaryTemplate, QSet<QString>(ids.begin(), ids.end()));
    if (!parsed) {
        return std::nullopt;
    }
    QList<RuleComponentDescriptionSegment> segments;
    for (const RuleSentenceTemplateSegment& segment : *parsed) {
        if (segment.kind == RuleSentenceTemplateSegment::Kind::text) {
            segments.append(RuleComponentDescriptionSegment::text(segment.value));
        } else {
            segments.append(RuleComponentDescriptionSegment::parameter(parametersByID.value(segment.value)));
        }
    }
    return segments;
}

QString summaryFallbackText(const RuleComponentDefinition& definition) {
    const QString description = localizedAppString(QStringLiteral("component.") + definition.key.rawValue() +
                                                       QStringLiteral(".description"),
                                                   definition.description)
                                    .trimmed();
    return description.isEmpty() ? configureComponentPrompt(definition.kind) : description;
}

namespace {

/// A summary template's segments, with what they were made of.
struct MadeSummary {
    QString english;
    QList<RuleParameterDefinition> parameters;
    QList<RuleComponentDescriptionSegment> segments;
};

} // namespace

QList<RuleComponentDescriptionSegment> summarySegments(const RuleComponentDefinition& definition) {
    if (definition.inlineSummary) {
        const QString english = *definition.inlineSummary;
        // Every log item and canvas card asks again; reading the template (its placeholders
        // checked against the translation's, then parsed) costs far more than comparing what it
        // was made of, which a catalogue's definitions share.
        thread_local StampedCache<LocalizationStamp, std::unordered_map<QString, MadeSummary>> cache;
        auto& made = cache.under(localizationStamp());
        const auto found = made.find(definition.key.rawValue());
        if (found != made.end() && found->second.english == english &&
            found->second.parameters == definition.parameters) {
            return found->second.segments;
        }
        const QString localized = localizedAppString(
            QStringLiteral("component.") + definition.key.rawValue() + QStringLiteral(".summary"), english);
        // A translation that drops or renames a placeholder would lose a value from the sentence.
        const QString summaryTemplate = placeholdersMatch(localized, english) ? localized : english;
        if (auto segments = summaryTemplateSegments(definition, summaryTemplate)) {
            made[definition.key.rawValue()] = {english, definition.parameters, *segments};
            return *segments;
        }
    }
    return {RuleComponentDescriptionSegment::text(summaryFallbackText(definition))};
}

QString placeholderText(const RuleValueSchema& schema) {
    switch (editorKind(schema)) {
    case RuleValueEditorKind::application:
        return localizedAppString(QStringLiteral("value.application"), QStringLiteral("Application"));
    case RuleValueEditorKind::array:
    case RuleValueEditorKind::dictionary:
        return localizedAppString(QStringLiteral("value.structured"), QStringLiteral("Structured value"));
    case RuleValueEditorKind::date:
        return localizedAppString(QStringLiteral("value.date"), QStringLiteral("Date"));
    case RuleValueEditorKind::integer:
    case RuleValueEditorKind::number:
        return localizedAppString(QStringLiteral("value.zero"), QStringLiteral("0"));
    case RuleValueEditorKind::stringList:
        return localizedAppString(QStringLiteral("value.string-list-placeholder"),
                                  QStringLiteral("Comma-separated values"));
    case RuleValueEditorKind::time:
        return localizedAppString(QStringLiteral("value.time"), QStringLiteral("Time"));
    case RuleValueEditorKind::boolean:
    case RuleValueEditorKind::enumString:
    case RuleValueEditorKind::string:
        break;
    }
    return localizedAppString(QStringLiteral("value.value"), QStringLiteral("Value"));
}

QString redactedValueText() {
    return localizedAppString(QStringLiteral("value.redacted"), QStringLiteral("Redacted"));
}

QString localizedParameterTitle(const RuleParameterDefinition& parameter) {
    const QString title = localizedAppString(
        QStringLiteral("parameter.") + parameter.id + QStringLiteral(".title"), parameter.title);
    return title.isEmpty() ? parameter.title : title;
}

} // namespace mivo
