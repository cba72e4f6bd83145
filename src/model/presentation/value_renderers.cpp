#include "model/presentation/value_renderers.h"

#include "model/configurations/rule_hotkey.h"
#include "model/configurations/rule_sourced_value.h"
#include "model/configurations/rule_text_composition.h"
#include "model/schema/icu_support.h"
#include "model/schema/schedule_value_texts.h"
#include "shared/localization.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QUuid>
#include <algorithm>
#include <unicode/numfmt.h>

namespace mivo {

namespace {

using Part = RuleComponentDescriptionPart;

constexpr qsizetype kWholePreviewLength = 36;
constexpr qsizetype kTruncatedPreviewLength = 33;

QList<qsizetype> graphemeBoundaries(const QString& text) {
    QList<qsizetype> boundaries;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype position = finder.toNextBoundary(); position > 0; position = finder.toNextBoundary()) {
        boundaries.append(position);
    }
    return boundaries;
}

QString timeOfDayText(const QString& text, int maximumHour) {
    const RuleTimeOfDay time = parseTimeOfDay(text, maximumHour);
    return QStringLiteral("%1:%2:%3")
        .arg(time.hour, 2, 10, QLatin1Char('0'))
        .arg(time.minute, 2, 10, QLatin1Char('0'))
        .arg(time.second, 2, 10, QLatin1Char('0'));
}

/// Whether the value is a string naming one of the schema's options, as its display text matches
/// them.
bool isListedOption(const RuleValueSchema& schema, const RuleComponentValue& value) {
    const QString* text = value.asString();
    if (!text) {
        return false;
    }
    const QString key = text->trimmed();
    return std::any_of(schema.options.begin(), schema.options.end(),
                       [&key](const RuleValueOption& option) { return option.key == key; });
}

} // namespace

QString unavailableReferenceHelp(const QString& variableTitle) {
    return localizedAppStringWithBoldArguments(
        QStringLiteral("variable.unavailable-reference-help"),
        QStringLiteral("{variable} is unavailable. Replace or remove it."),
        {{QStringLiteral("variable"), variableTitle}});
}

RuleRenderedParameter
variableReferenceDescription(const RuleVariableReference& reference, const RuleVariableLookup& scope,
                             const RuleVariableInfoHelpProvider& infoHelp,
                             const std::function<bool(const RuleValueSchema&)>& accepts) {
    const std::optional<RuleLookedUpVariable> found = scope.scopedVariable(reference);
    const QString title = found ? found->title : scope.localizedVariableTitle(reference);
    const bool accepted = found && (!accepts || accepts(found->schema));
    std::optional<QString> info;
    if (found && infoHelp) {
        info = infoHelp(*found);
    }
    Part tag = Part::variableTag(
        title, accepted, !accepted,
        accepted ? std::nullopt
                 : std::optional(unavailableReferenceHelp(scope.localizedVariableTitle(reference))),
        scope.triggerAvailabilityHelp(reference), info);
    return {{tag}, title};
}

QString sentenceNumberText(double number) {
    if (const icu::NumberFormat* format = detail::decimalFormat(3)) {
        icu::UnicodeString text;
        format->format(number, text);
        if (!text.isEmpty()) {
            return detail::fromIcu(text);
        }
    }
    return QString::number(number, 'g', 17);
}

RulePreviewText sourcedNumberText(const QString& key, qint64 defaultValue,
                                  const RuleComponentValue::Dictionary& values,
                                  const RuleVariableLookup& scope) {
    const auto entry = values.find(key);
    if (entry == values.end()) {
        return {QString::number(defaultValue), false};
    }
    if (const auto reference = sourcedVariableReference(entry->second)) {
        if (const auto found = scope.scopedVariable(*reference)) {
            return {found->title, true};
        }
        return {scope.localizedVariableTitle(*reference), false};
    }
    if (const auto number = sourcedNumber(entry->second)) {
        return {sentenceNumberText(*number), true};
    }
    return {QString::number(defaultValue), false};
}

RulePreviewText truncatedPreviewText(const RuleComponentValue& value, const QString& fallback) {
    const QString* text = value.asString();
    if (!text) {
        return {fallback, false};
    }
    // Unicode white space, as the trimming before it: a no-break or ideographic space run
    // inside the text collapses too.
    static const QRegularExpression whitespaceRun(QStringLiteral("\\s+"),
                                                  QRegularExpression::UseUnicodePropertiesOption);
    QString collapsed = text->trimmed();
    collapsed.replace(whitespaceRun, QStringLiteral(" "));
    if (collapsed.isEmpty()) {
        return {fallback, false};
    }
    const QList<qsizetype> boundaries = graphemeBoundaries(collapsed);
    if (boundaries.size() <= kWholePreviewLength) {
        return {collapsed, true};
    }
    return {collapsed.left(boundaries.at(kTruncatedPreviewLength - 1)) + QStringLiteral("..."), true};
}

std::optional<QString> redactedPreviewText(const RuleComponentValue& value) {
    if (const QStringList* items = value.asStringList(); items && !items->isEmpty()) {
        return QString::number(items->size()) + QStringLiteral(" values");
    }
    if (const QString* text = value.asString(); text && !text->isEmpty()) {
        return redactedValueText();
    }
    return std::nullopt;
}

RulePreviewText previewText(const RuleValueSchema& schema, const RuleComponentValue& value,
                            const QString& fallback, bool isConfigured, bool redactsText) {
    const QString* text = value.asString();
    const auto redactedOr = [&](const QString& shown) {
        return redactsText ? redactedValueText() : shown;
    };
    QString shown;
    switch (schema.display) {
    case RuleValueDisplay::folderPicker:
        shown = text ? redactedOr(displayPathText(*text, fallback)) : fallback;
        break;
    case RuleValueDisplay::monthDaysPicker:
        shown = text ? redactedOr(monthDayListText(*text)) : fallback;
        break;
    case RuleValueDisplay::monthPicker:
        shown = text ? redactedOr(monthListText(*text, fallback)) : fallback;
        break;
    case RuleValueDisplay::weekdayPicker:
        shown = text ? redactedOr(weekdayListText(*text, fallback)) : fallback;
        break;
    case RuleValueDisplay::yearlyDatesPicker:
        shown = text ? redactedOr(RuleMonthDay::listText(*text)) : fallback;
        break;
    case RuleValueDisplay::scheduleBoundaryTime:
        shown = text ? timeOfDayText(*text, 23) : fallback;
        break;
    case RuleValueDisplay::scheduleEndBoundaryTime:
        shown = text ? timeOfDayText(*text, 24) : fallback;
        break;
    case RuleValueDisplay::shortcut: {
        const auto hotkey = text ? RuleHotkey::fromText(*text, true) : std::nullopt;
        shown = hotkey && !hotkey->keyDisplay.isEmpty() ? hotkey->displayText() : fallback;
        break;
    }
    default: {
        // A choice from the schema's closed list is the catalogue's word, not the user's content.
        const std::optional<QString> redacted =
            redactsText && !isListedOption(schema, value) ? redactedPreviewText(value) : std::nullopt;
        shown = redacted ? *redacted : schema.displayText(value, fallback);
        break;
    }
    }
    return {shown, isConfigured};
}

RuleRenderedParameter textCompositionDescription(const RuleComponentValue& value,
                                                 const RuleVariableLookup& scope, bool redactsText,
                                                 const QString& parameterTitle,
                                                 const std::optional<QString>& prefix,
                                                 const std::optional<QString>& additionalItemPlaceholder,
                                                 RuleRequiredValueType requiredType) {
    const RuleTextComposition composition = RuleTextComposition::fromComponentValue(value);
    if (composition.fragments.empty()) {
        if (prefix) {
            return {};
        }
        return {{Part::tag(parameterTitle, false)}, parameterTitle};
    }
    QList<Part> parts;
    QString joined;
    for (std::size_t index = 0; index < composition.fragments.size(); ++index) {
        const RuleTextFragment& fragment = composition.fragments[index];
        const QString placeholder =
            index == 0 || !additionalItemPlaceholder ? parameterTitle : *additionalItemPlaceholder;
        const bool configured = fragment.isConfigured();
        const bool isVariable = fragment.source == RuleTextFragmentSource::variable;
        const std::optional<RuleLookedUpVariable> found =
            isVariable && fragment.variable ? scope.scopedVariable(*fragment.variable) : std::nullopt;
        QString text = placeholder;
        bool valid = false;
        if (configured && isVariable) {
            if (found) {
                text = found->title;
            } else if (fragment.variable) {
                text = scope.localizedVariableTitle(*fragment.variable);
            } else {
                text = localizedAppString(QStringLiteral("option.variable.title"),
                                          QStringLiteral("Choose Variable"));
            }
            const RuleValueType type = found ? found->schema.valueType : RuleValueType::string;
            valid = found && (!requiredType || *requiredType == type) && type != RuleValueType::array &&
                    type != RuleValueType::dictionary;
        } else if (configured) {
            text = redactsText ? redactedValueText()
                   : fragment.customText.isEmpty()
                       ? localizedAppString(QStringLiteral("value.value"), QStringLiteral("Value"))
                       : fragment.customText;
            valid = true;
        }
        const std::optional<QString> availability =
            fragment.variable ? scope.triggerAvailabilityHelp(*fragment.variable) : std::nullopt;
        if (isVariable) {
            const bool unavailable = fragment.variable && !valid;
            parts.append(Part::variableTag(text, valid, unavailable,
                                           unavailable
                                               ? std::optional(unavailableReferenceHelp(
                                                     scope.localizedVariableTitle(*fragment.variable)))
                                               : std::nullopt,
                                           availability));
        } else {
            parts.append(Part::tag(text, valid));
        }
        joined += text;
    }
    if (prefix) {
        parts.prepend(Part::text(*prefix));
        joined = *prefix + u' ' + joined;
    }
    return {parts, joined};
}

RuleRenderedParameter ruleTargetDescription(const RuleComponentValue& value,
                                            const RuleValueDisplayContext& context) {
    const QString rule = QStringLiteral("Rule");
    const QString* text = value.asString();
    const QUuid id = text ? QUuid::fromString(*text) : QUuid();
    // Only the standard 36-character form names a rule; braces and other spellings do not.
    if (!text || id.isNull() || text->size() != 36) {
        return {{Part::tag(rule, false)}, rule};
    }
    if (context.ruleTitlesByID.isEmpty()) {
        return {{Part::tag(rule, true)}, rule};
    }
    const auto title = context.ruleTitlesByID.constFind(id);
    if (title == context.ruleTitlesByID.constEnd()) {
        const QString unavailable = QStringLiteral("Unavailable Rule");
        return {{Part::unsupportedTag(
                    unavailable, QStringLiteral("The selected Rule no longer exists. Choose another Rule."))},
                unavailable};
    }
    QString shown = *title;
    if (context.currentRuleID == id) {
        shown += QStringLiteral(" (Current)");
    }
    return {{Part::tag(shown, true)}, shown};
}

} // namespace mivo
