#include "ui/value_editing/rule_number_value_editing.h"

#include "model/configurations/rule_text_composition.h"

#include <QLocale>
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
    const QString trimmed = text.trimmed();
    QLocale locale = QLocale::c();
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double number = locale.toDouble(trimmed, &ok);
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
    bool seenPoint = false;
    for (QChar character : rest) {
        if (character.isDigit()) {
            continue;
        }
        if (character == u'.' && schema.numberInput == RuleValueNumberInput::decimal && !seenPoint) {
            seenPoint = true;
            continue;
        }
        return false;
    }
    return true;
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
        const RuleComponentValue parsed = RuleComponentValue::integer(*number);
        if (!(m_value.get() == parsed)) {
            m_value.set(parsed);
        }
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

bool RuleNumberEditingModel::edit(const QString& text) {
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
        return true;
    }
    if (!isAcceptableNumberText(text, m_schema)) {
        return false;
    }
    m_text = text;
    if (const std::optional<double> number = parseNumberText(text, m_schema)) {
        const RuleComponentValue parsed = RuleComponentValue::number(*number);
        if (!(m_value.get() == parsed)) {
            m_value.set(parsed);
        }
    }
    syncFromValue();
    return true;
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
