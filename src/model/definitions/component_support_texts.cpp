#include "model/definitions/component_support_texts.h"

#include "model/schema/rule_value_schema.h"
#include "shared/localization.h"

namespace mivo {

namespace {

QString kindText(const QString& key, const QString& english, RuleComponentKind kind) {
    return localizedAppStringWithArguments(key, english, {{QStringLiteral("kind"), rawValue(kind)}});
}

QString titleText(const QString& key, const QString& english, const QString& title) {
    return localizedAppStringWithArguments(key, english, {{QStringLiteral("title"), title}});
}

QString kindAndTitleText(const QString& key, const QString& english, RuleComponentKind kind,
                         const QString& title) {
    return localizedAppStringWithArguments(
        key, english, {{QStringLiteral("kind"), rawValue(kind)}, {QStringLiteral("title"), title}});
}

} // namespace

QString unsupportedStatusText(RuleComponentKind kind) {
    return kindText(QStringLiteral("component.unsupported-status"), QStringLiteral("Unsupported {kind}"),
                    kind);
}

QString unsupportedPreviewText(RuleComponentKind kind, const QString& title) {
    return kindAndTitleText(QStringLiteral("component.unsupported-preview"),
                            QStringLiteral("Unsupported {kind}: \u201c{title}\u201d"), kind, title);
}

QString unsupportedIncompleteText(const QString& title) {
    return titleText(QStringLiteral("component.unsupported-incomplete"),
                     QStringLiteral("Remove or replace unsupported \u201c{title}\u201d."), title);
}

QString deprecatedStatusText(RuleComponentKind kind) {
    return kindText(QStringLiteral("component.deprecated-status"), QStringLiteral("Deprecated {kind}"), kind);
}

QString deprecatedPreviewText(RuleComponentKind kind, const QString& title) {
    return kindAndTitleText(QStringLiteral("component.deprecated-preview"),
                            QStringLiteral("Deprecated {kind}: \u201c{title}\u201d"), kind, title);
}

QString unavailableComponentIncompleteMessage(RuleComponentKind kind, const std::optional<QString>& title) {
    if (title) {
        return titleText(QStringLiteral("component.deprecated-incomplete"),
                         QStringLiteral("Remove or replace deprecated \u201c{title}\u201d."), *title);
    }
    return kindText(QStringLiteral("component.unknown-incomplete"), QStringLiteral("Select a valid {kind}."),
                    kind);
}

QString unknownComponentTitle(RuleComponentKind kind) {
    return kindText(QStringLiteral("component.unknown"), QStringLiteral("Unknown {kind}"), kind);
}

QString configureComponentPrompt(RuleComponentKind kind) {
    return kindText(QStringLiteral("component.configure"), QStringLiteral("Configure this {kind}"), kind);
}

QString unsupportedTextReferenceMessage(const QString& variableTitle) {
    return localizedAppStringWithBoldArguments(
        QStringLiteral("variable.unsupported-text-reference"),
        QStringLiteral("Selected Variable {variable} cannot be used as text."),
        {{QStringLiteral("variable"), variableTitle}});
}

std::optional<QString> triggerVariableAvailabilityText(RuleVariableReference::Source source,
                                                       const QString& variableTitle,
                                                       const QString& producerTitle) {
    if (source != RuleVariableReference::Source::trigger) {
        return std::nullopt;
    }
    return localizedAppStringWithBoldArguments(
        QStringLiteral("variable.runtime-availability.trigger"),
        QStringLiteral(
            "{variable} is only available when the {producer} trigger runs. Otherwise, it returns an "
            "empty value."),
        {{QStringLiteral("variable"), variableTitle}, {QStringLiteral("producer"), producerTitle}});
}

std::optional<QString> variableRangeInfoText(const QString& parameterID,
                                             const RuleValueSchema& variableSchema) {
    const std::optional<RuleValueRange>& range = variableSchema.range;
    const auto exceeds = [&](double minimum, double maximum) {
        return !range || !range->minimum || *range->minimum < minimum || !range->maximum ||
               *range->maximum > maximum;
    };
    if (parameterID == u"volume") {
        if (!exceeds(0, 100)) {
            return std::nullopt;
        }
        return localizedAppString(
            QStringLiteral("action.set-volume.variable-range-info"),
            QStringLiteral("Values outside 0\u2013100 are reset to the nearest limit."));
    }
    if (parameterID == u"distance") {
        if (variableSchema.numberInput == RuleValueNumberInput::integer && !exceeds(1, 100000)) {
            return std::nullopt;
        }
        return QStringLiteral("The Rule stops if Distance is not a whole number from 1 to 100,000.");
    }
    return std::nullopt;
}

QStringList waitUntilParameterTitles() {
    return {
        localizedAppString(QStringLiteral("action.wait-until.parameter.variable"),
                           QStringLiteral("What to watch")),
        localizedAppString(QStringLiteral("action.wait-until.parameter.condition"),
                           QStringLiteral("When to continue")),
        localizedAppString(QStringLiteral("action.wait-until.parameter.timeout"), QStringLiteral("Timeout")),
    };
}

} // namespace mivo
