#include "ui/value_editing/rule_number_value_editing.h"

#include "model/configurations/rule_text_composition.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace mivo {

namespace {

constexpr double kTwoToThe63 = 9223372036854775808.0;

std::optional<double> numberOf(const RuleComponentValue& value) {
    if (const qint64* integer = value.asInteger()) {
        return static_cast<double>(*integer);
    }
    if (const double* number = value.asNumber()) {
        return *number;
    }
    return std::nullopt;
}

bool rangeAccepts(const RuleValueSchema& schema, double number) {
    return !schema.range || schema.range->accepts(number);
}

bool isAsciiDigit(QChar character) { return character >= u'0' && character <= u'9'; }

/// The decimal separator of the user's locale ("," in German).
QString localeDecimalSeparator() { return QLocale().decimalPoint(); }

/// Stores what the user typed. The text stays as typed ("1." or "+12" while the stored value
/// is the number they read as): only a change made elsewhere replaces it, never a keystroke.
void storeTyped(const ValueBinding<RuleComponentValue>& value, RuleComponentValue& lastSeen,
                const RuleComponentValue& parsed) {
    if (value.get() == parsed) {
        return;
    }
    value.set(parsed);
    if (value.get() == parsed) {
        lastSeen = parsed;
    }
}

} // namespace

QString integerEditingText(const RuleComponentValue& value) {
    const qint64* integer = value.asInteger();
    return integer ? QString::number(*integer) : QString();
}

QString formatNumberValue(const RuleComponentValue& value, RuleValueNumberInput numberInput) {
    const std::optional<double> number = numberOf(value);
    if (!number) {
        return {};
    }
    if (numberInput == RuleValueNumberInput::decimal) {
        return numberText(*number);
    }
    if (*number >= -kTwoToThe63 && *number < kTwoToThe63) {
        return QString::number(static_cast<qint64>(std::trunc(*number)));
    }
    return QString::asprintf("%.0f", *number);
}

std::optional<qint64> parseIntegerText(const QString& text, const RuleValueSchema& schema) {
    const QString trimmed = text.trimmed();
    qsizetype digitsStart = 0;
    if (trimmed.startsWith(u'+') || trimmed.startsWith(u'-')) {
        digitsStart = 1;
    }
    if (trimmed.size() == digitsStart) {
        return std::nullopt;
    }
    for (qsizetype index = digitsStart; index < trimmed.size(); ++index) {
        if (!isAsciiDigit(trimmed[index])) {
            return std::nullopt;
        }
    }
    bool ok = false;
    // QString::toLongLong takes a leading "+" and fails beyond the 64-bit range.
    const qint64 number = trimmed.toLongLong(&ok, 10);
    if (!ok || !rangeAccepts(schema, static_cast<double>(number))) {
        return std::nullopt;
    }
    return number;
}

std::optional<double> parseNumberText(const QString& text, const RuleValueSchema& schema) {
    QString trimmed = text.trimmed();
    if (schema.numberInput == RuleValueNumberInput::integer &&
        (trimmed.contains(u'.') || trimmed.contains(localeDecimalSeparator()))) {
        // "2." is a fraction on its way in a whole-number field, not the number 2.
        return std::nullopt;
    }
    QLocale locale = QLocale::c();
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    double number = locale.toDouble(trimmed, &ok);
    if (!ok) {
        // "2,5" where the user's locale writes a decimal comma.
        const QString separator = localeDecimalSeparator();
        if (separator != u"." && trimmed.count(separator) == 1 && !trimmed.contains(u'.')) {
            number = locale.toDouble(trimmed.replace(separator, QStringLiteral(".")), &ok);
        }
    }
    if (!ok || !std::isfinite(number)) {
        return std::nullopt;
    }
    if (schema.numberInput == RuleValueNumberInput::integer &&
        (number != std::trunc(number) || number < -kTwoToThe63 || number >= kTwoToThe63)) {
        return std::nullopt;
    }
    if (!rangeAccepts(schema, number)) {
        return std::nullopt;
    }
    return number;
}

bool isAcceptableNumberText(const QString& text, const RuleValueSchema& schema) {
    QStringView rest = text;
    if (rest.startsWith(u'-')) {
        const bool allowsNegative = !schema.range || !schema.range->minimum || *schema.range->minimum < 0;
        if (!allowsNegative) {
            return false;
        }
        rest = rest.mid(1);
    }
    const QString separator = localeDecimalSeparator();
    bool seenPoint = false;
    for (qsizetype index = 0; index < rest.size(); ++index) {
        if (rest[index].isDigit()) {
            continue;
        }
        const bool isPoint = rest[index] == u'.' || rest.mid(index).startsWith(separator);
        if (isPoint && schema.numberInput == RuleValueNumberInput::decimal && !seenPoint) {
            seenPoint = true;
            index += rest[index] == u'.' ? 0 : separator.size() - 1;
            continue;
        }
        return false;
    }
    return true;
}

bool isRefusedNumberText(const QString& text, const RuleValueSchema& schema) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || parseNumberText(trimmed, schema)) {
        return false;
    }
    if (!isAcceptableNumberText(trimmed, schema)) {
        return true;
    }
    // Digits the range refuses are no number on its way; a bare sign or point is.
    return std::any_of(trimmed.begin(), trimmed.end(), [](QChar character) { return character.isDigit(); });
}

QString numberRefusalText(const RuleValueSchema& schema) {
    QString text = schema.numberInput == RuleValueNumberInput::integer
                       ? QStringLiteral("Enter a whole number")
                       : QStringLiteral("Enter a number");
    const std::optional<double> minimum = schema.range ? schema.range->minimum : std::nullopt;
    const std::optional<double> maximum = schema.range ? schema.range->maximum : std::nullopt;
    if (minimum && maximum) {
        text += QStringLiteral(" from %1 to %2").arg(numberText(*minimum), numberText(*maximum));
    } else if (minimum) {
        text += QStringLiteral(" of at least %1").arg(numberText(*minimum));
    } else if (maximum) {
        text += QStringLiteral(" of at most %1").arg(numberText(*maximum));
    }
    return text + u'.';
}

QString stringListText(const QStringList& list) { return list.join(QStringLiteral(", ")); }

QStringList stringListFromText(const QString& text) {
    QStringList list;
    for (const QString& piece : text.split(u',')) {
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty()) {
            list.append(trimmed);
        }
    }
    return list;
}

RuleIntegerEditingModel::RuleIntegerEditingModel(RuleValueSchema schema,
                                                 ValueBinding<RuleComponentValue> value)
    : m_schema(std::move(schema))
    , m_value(std::move(value))
    , m_lastSeen(m_value.get())
    , m_text(integerEditingText(m_lastSeen)) {}

void RuleIntegerEditingModel::edit(const QString& text) {
    m_text = text;
    if (const std::optional<qint64> number = parseIntegerText(text, m_schema)) {
        storeTyped(m_value, m_lastSeen, RuleComponentValue::integer(*number));
    }
    syncFromValue();
}

void RuleIntegerEditingModel::submit() {
    if (const std::optional<qint64> number = parseIntegerText(m_text, m_schema)) {
        const RuleComponentValue parsed = RuleComponentValue::integer(*number);
        if (!(m_value.get() == parsed)) {
            m_value.set(parsed);
        }
        m_text = QString::number(*number);
    } else {
        m_text = integerEditingText(m_value.get());
    }
    syncFromValue();
}

void RuleIntegerEditingModel::syncFromValue() {
    RuleComponentValue current = m_value.get();
    if (current == m_lastSeen) {
        return;
    }
    m_text = integerEditingText(current);
    m_lastSeen = std::move(current);
}

void RuleIntegerEditingModel::rebind(ValueBinding<RuleComponentValue> value) {
    m_value = std::move(value);
    syncFromValue();
}

RuleNumberEditingModel::RuleNumberEditingModel(RuleValueSchema schema, RuleValueNumberInput numberInput,
                                               ValueBinding<RuleComponentValue> value,
                                               std::optional<RuleComponentValue> emptyFallbackValue)
    : m_schema(std::move(schema))
    , m_numberInput(numberInput)
    , m_value(std::move(value))
    , m_emptyFallbackValue(std::move(emptyFallbackValue))
    , m_lastSeen(m_value.get())
    , m_text(format(m_lastSeen)) {}

QString RuleNumberEditingModel::placeholder(const QString& placeholder) const {
    if (m_emptyFallbackValue && numberOf(*m_emptyFallbackValue)) {
        return format(*m_emptyFallbackValue);
    }
    return placeholder;
}

void RuleNumberEditingModel::edit(const QString& text) {
    if (text.isEmpty()) {
        if (m_emptyFallbackValue && numberOf(*m_emptyFallbackValue)) {
            if (!(m_value.get() == *m_emptyFallbackValue)) {
                m_value.set(*m_emptyFallbackValue);
            }
            m_text = format(*m_emptyFallbackValue);
        } else {
            m_text = format(m_value.get());
        }
        syncFromValue();
        return;
    }
    m_text = text;
    if (const std::optional<double> number = parseNumberText(text, m_schema)) {
        storeTyped(m_value, m_lastSeen, RuleComponentValue::number(*number));
    }
    syncFromValue();
}

void RuleNumberEditingModel::submit() {
    const RuleComponentValue stored = m_value.get();
    if (const std::optional<double> number = parseNumberText(m_text, m_schema)) {
        // A stored integer of the same number stays as it is: leaving the field without a
        // change must not rewrite the value.
        if (numberOf(stored) != number) {
            m_value.set(RuleComponentValue::number(*number));
        }
        m_text = format(RuleComponentValue::number(*number));
    } else {
        m_text = format(stored);
    }
    syncFromValue();
}

void RuleNumberEditingModel::syncFromValue() {
    RuleComponentValue current = m_value.get();
    if (current == m_lastSeen) {
        return;
    }
    m_text = format(current);
    m_lastSeen = std::move(current);
}

void RuleNumberEditingModel::rebind(ValueBinding<RuleComponentValue> value) {
    m_value = std::move(value);
    syncFromValue();
}

} // namespace mivo
