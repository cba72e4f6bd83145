#include "model/schema/value_formatting.h"

#include "model/json/json_writer.h"
#include "model/schema/icu_support.h"
#include "shared/localization.h"
#include "shared/user_path.h"

#include <QLocale>
#include <cmath>
#include <cstdio>
#include <unicode/datefmt.h>
#include <unicode/numfmt.h>

namespace mivo {

namespace {

using detail::fromIcu;

// Closing punctuation: attaches to the word before it.
const char32_t kAttachedPunctuation[] = {
    U'.',      U',',      U';',      U':',      U'!',      U'?',      U'\u2026', U'%',      U'\u2030',
    U'\u2031', U'\u00B0', U'\u2103', U'\u2109', U')',      U']',      U'}',      U'\u203A', U'\u00BB',
    U'\u201D', U'\u2019', U'\u3002', U'\uFF0C', U'\u3001', U'\uFF1B', U'\uFF1A', U'\uFF01', U'\uFF1F',
    U'\uFF05', U'\uFF09', U'\uFF3D', U'\uFF5D', U'\u300B', U'\u3009', U'\u300D', U'\u300F', U'\u3011',
};

bool isAttached(uint c) {
    return std::find(std::begin(kAttachedPunctuation), std::end(kAttachedPunctuation), c) !=
           std::end(kAttachedPunctuation);
}

QString formatInstant(const QDateTime& instant, icu::DateFormat::EStyle dateStyle,
                      icu::DateFormat::EStyle timeStyle) {
    std::optional<QString> text;
    if (instant.isValid()) {
        text = detail::formattedInstant(dateStyle, timeStyle, instant.toMSecsSinceEpoch());
    }
    // Without ICU data: Qt's own short form is better than nothing.
    return text ? *std::move(text) : QLocale().toString(instant.toLocalTime(), QLocale::ShortFormat);
}

// At most three fraction digits, the locale's grouping.
QString formatDecimal(double value) {
    if (const icu::NumberFormat* format = detail::decimalFormat(3)) {
        icu::UnicodeString text;
        format->format(value, text);
        if (!text.isEmpty()) {
            return fromIcu(text);
        }
    }
    return QString::fromLatin1(shortestDoubleText(value));
}

std::optional<QString> regionSideTitle(const RuleComponentValue::Dictionary& entries,
                                       const QString& sourceKey, const QString& valueKey,
                                       const QString& fieldTitle) {
    const auto source = entries.find(sourceKey);
    if (source != entries.end() && source->second.asString()) {
        const QString& text = *source->second.asString();
        if (text == u"halfScreen") {
            return QStringLiteral("Half Screen ") + fieldTitle;
        }
        if (text == u"screen") {
            return QStringLiteral("Screen ") + fieldTitle;
        }
    }
    const auto value = entries.find(valueKey);
    if (value == entries.end()) {
        return std::nullopt;
    }
    double number = 0;
    if (const double* n = value->second.asNumber()) {
        number = *n;
    } else if (const qint64* i = value->second.asInteger()) {
        number = static_cast<double>(*i);
    } else {
        return std::nullopt;
    }
    constexpr double kTwoToThe63 = 9223372036854775808.0;
    if (std::isfinite(number) && number == std::trunc(number) && number >= -kTwoToThe63 &&
        number < kTwoToThe63) {
        return QString::number(static_cast<qint64>(number));
    }
    // The C library's rounding (to even on ties of the binary value), not Qt's.
    char text[512];
    std::snprintf(text, sizeof text, "%.1f", number);
    return QString::fromLatin1(text);
}

QString lastPathComponentWithoutExtension(const QString& path) {
    QString component = path;
    while (component.size() > 1 && component.endsWith(u'/')) {
        component.chop(1);
    }
    component = component.mid(component.lastIndexOf(u'/') + 1);
    // A leading dot starts a hidden name, not an extension.
    const qsizetype dot = component.lastIndexOf(u'.');
    if (dot > 0) {
        component.truncate(dot);
    }
    return component;
}

} // namespace

const RuleValueDisplayContext& RuleValueDisplayContext::empty() {
    static const RuleValueDisplayContext context;
    return context;
}

QString RuleValueDisplayContext::screenTitle(const RuleComponentValue& value) const {
    if (const QString* identifier = value.asString()) {
        const auto title = screenTitlesByIdentifier.constFind(*identifier);
        if (title != screenTitlesByIdentifier.constEnd()) {
            return *title;
        }
    }
    return QStringLiteral("Screen");
}

QString RuleValueSchema::displayText(const RuleComponentValue& value, const QString& fallback) const {
    using ValueType = RuleComponentValue::ValueType;
    switch (value.type()) {
    case ValueType::application:
        return applicationDisplayName(*value.asApplication(), fallback);
    case ValueType::boolean:
        return *value.asBoolean() ? localizedAppString(QStringLiteral("value.on"), QStringLiteral("on"))
                                  : localizedAppString(QStringLiteral("value.off"), QStringLiteral("off"));
    case ValueType::integer:
        return QString::number(*value.asInteger());
    case ValueType::number:
        return formatDecimal(*value.asNumber());
    case ValueType::string: {
        const QString text = value.asString()->trimmed();
        if (text.isEmpty()) {
            return fallback;
        }
        for (const RuleValueOption& option : options) {
            if (option.key == text) {
                return option.localizedSentenceTitle();
            }
        }
        return text;
    }
    case ValueType::stringList: {
        QStringList texts;
        for (const QString& element : *value.asStringList()) {
            const QString text = element.trimmed();
            if (!text.isEmpty()) {
                texts.append(text);
            }
        }
        return texts.isEmpty() ? fallback : texts.join(QStringLiteral(", "));
    }
    case ValueType::date:
        return formatDateValue(*value.asDate(), display);
    case ValueType::time:
        return formatInstant(*value.asTime(), icu::DateFormat::kNone, icu::DateFormat::kMedium);
    case ValueType::array:
    case ValueType::dictionary:
    case ValueType::null:
        return fallback;
    }
    Q_UNREACHABLE();
}

QString formatDateValue(const QDateTime& instant, RuleValueDisplay display) {
    switch (display) {
    case RuleValueDisplay::dateTimePicker:
        return formatInstant(instant, icu::DateFormat::kMedium, icu::DateFormat::kMedium);
    case RuleValueDisplay::timePicker:
        return formatInstant(instant, icu::DateFormat::kNone, icu::DateFormat::kMedium);
    default:
        return formatInstant(instant, icu::DateFormat::kMedium, icu::DateFormat::kNone);
    }
}

QStringList sentenceWords(const QString& sentence) {
    QStringList words;
    const auto collect = [&](const QString& piece) {
        if (piece.isEmpty()) {
            return;
        }
        if (!words.isEmpty() && isAttachedPunctuation(piece)) {
            words.last().append(piece);
        } else {
            words.append(piece);
        }
    };
    QString piece;
    for (const char32_t c : sentence.toUcs4()) {
        if (QChar::isSpace(c)) {
            collect(piece);
            piece.clear();
        } else {
            piece.append(QString::fromUcs4(&c, 1));
        }
    }
    collect(piece);
    return words;
}

bool isAttachedPunctuation(const QString& text) {
    if (text.isEmpty()) {
        return false;
    }
    const QList<uint> scalars = text.toUcs4();
    return std::all_of(scalars.begin(), scalars.end(), isAttached);
}

QString displayPathText(const QString& path, const QString& fallback) {
    const QString trimmed = path.trimmed();
    if (trimmed.isEmpty()) {
        return fallback;
    }
    const QString expanded = expandedUserPath(trimmed);
    const QStringList components = expanded.split(u'/', Qt::SkipEmptyParts);
    if (components.isEmpty()) {
        return trimmed;
    }
    if (components.size() > 2) {
        return QStringLiteral("\u2026/") + components.sliced(components.size() - 2).join(u'/');
    }
    const QString joined = components.join(u'/');
    return expanded.startsWith(u'/') ? QStringLiteral("/") + joined : joined;
}

QString applicationDisplayName(const RuleApplicationReference& reference, const QString& fallback) {
    const auto filled = [](const std::optional<QString>& text) -> std::optional<QString> {
        if (!text) {
            return std::nullopt;
        }
        const QString trimmed = text->trimmed();
        return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    };
    if (const auto name = filled(reference.name)) {
        return *name;
    }
    if (reference.path) {
        if (const auto name = filled(lastPathComponentWithoutExtension(*reference.path))) {
            return *name;
        }
    }
    if (const auto identifier = filled(reference.bundleIdentifier)) {
        return *identifier;
    }
    return fallback;
}

QString regionSizeTitle(const RuleComponentValue& value) {
    const RuleComponentValue::Dictionary* entries = value.asDictionary();
    if (!entries) {
        return QStringLiteral("Size");
    }
    const auto width = regionSideTitle(*entries, QStringLiteral("widthSource"), QStringLiteral("width"),
                                       QStringLiteral("Width"));
    const auto height = regionSideTitle(*entries, QStringLiteral("heightSource"), QStringLiteral("height"),
                                        QStringLiteral("Height"));
    if (!width || !height) {
        return QStringLiteral("Size");
    }
    return *width + QStringLiteral(" \u00D7 ") + *height;
}

RuleValueSchema optionsWithAnyChoice(const QString& anySentenceTitle, const QStringList& excludedKeys,
                                     std::optional<RuleValueDisplay> display, const RuleValueSchema& schema) {
    QList<RuleValueOption> kept;
    for (const RuleValueOption& option : schema.options) {
        if (!excludedKeys.contains(option.key)) {
            kept.append(option);
        }
    }
    const bool hasAny = std::any_of(kept.begin(), kept.end(),
                                    [](const RuleValueOption& option) { return option.key == u"any"; });
    if (!hasAny) {
        kept.prepend({QStringLiteral("any"), QStringLiteral("Any"), std::nullopt, anySentenceTitle});
    }
    return RuleValueSchema(RuleValueSchema::Init{
        .valueType = schema.valueType,
        .cardinality = schema.cardinality,
        .options = std::move(kept),
        .fields = std::nullopt,
        .operators = QList<RuleValueOperator>(),
        .display = display.value_or(schema.display),
        .unit = schema.unit,
        .range = schema.range,
        .numberInput = schema.numberInput,
        .isNullable = schema.isNullable,
    });
}

QString localeNumberText(double value, int maximumFractionDigits) {
    if (const icu::NumberFormat* format = detail::decimalFormat(maximumFractionDigits)) {
        icu::UnicodeString text;
        format->format(value, text);
        if (!text.isEmpty()) {
            return detail::fromIcu(text);
        }
    }
    // Without ICU data: the same digits from Qt, trailing zeros removed.
    QString text = QLocale().toString(value, 'f', maximumFractionDigits);
    const QString point = QLocale().decimalPoint();
    if (text.contains(point)) {
        while (text.endsWith(u'0')) {
            text.chop(1);
        }
        if (text.endsWith(point)) {
            text.chop(point.size());
        }
    }
    return text;
}

} // namespace mivo
