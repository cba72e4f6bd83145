// The comparison of a condition's value with its operand, one rule per operator.

#include "engine/conditions/rule_regular_expression_match.h"
#include "engine/conditions/rule_variable_condition_handler.h"
#include "model/schema/schedule_value_texts.h"

#include <QLocale>
#include <algorithm>
#include <array>
#include <compare>

namespace mivo {

namespace {

enum class RuleValueEquality { equal, different, incomparable };

using Ordering = std::strong_ordering;
using ValueType = RuleComponentValue::ValueType;

RuleValueEquality equalityOf(bool same) {
    return same ? RuleValueEquality::equal : RuleValueEquality::different;
}

int sign(Ordering ordering) {
    if (ordering < 0) {
        return -1;
    }
    return ordering > 0 ? 1 : 0;
}

/// Texts are equal when they are canonically equivalent: "é" precomposed or as "e" and a
/// combining accent is the same text. Case, white space and other marks count.
QString canonical(const QString& text) { return text.normalized(QString::NormalizationForm_C); }

/// The user's current wall-clock fields of an instant, read afresh so that a change of time
/// zone applies at once.
QDateTime local(const QDateTime& instant) { return instant.toLocalTime(); }

template <std::size_t N>
Ordering lexicographic(const std::array<int, N>& left, const std::array<int, N>& right) {
    return std::lexicographical_compare_three_way(left.begin(), left.end(), right.begin(), right.end());
}

std::array<int, 3> timeOfDay(const QDateTime& instant) {
    const QTime time = local(instant).time();
    return {time.hour(), time.minute(), time.second()};
}

/// Hour, minute and second of the local time of day; for equality the fraction of a second
/// does not count.
Ordering compareTimesOfDay(const QDateTime& value, const QDateTime& operand) {
    return lexicographic(timeOfDay(value), timeOfDay(operand));
}

/// The same fields with the fraction of a second, for orderings.
Ordering orderTimesOfDay(const QDateTime& value, const QDateTime& operand) {
    const auto fields = [](const QDateTime& instant) {
        const QTime time = local(instant).time();
        return std::array<int, 4>{time.hour(), time.minute(), time.second(), time.msec()};
    };
    return lexicographic(fields(value), fields(operand));
}

/// The calendar fields of two dates in the user's time zone: to the second on a date-time
/// picker, to the day otherwise. None unless the schema describes dates.
std::optional<Ordering> compareCalendarDates(const QDateTime& value, const QDateTime& operand,
                                             const RuleValueSchema& schema) {
    if (schema.valueType != RuleValueType::date) {
        return std::nullopt;
    }
    const bool toTheSecond = schema.display == RuleValueDisplay::dateTimePicker;
    const auto fields = [toTheSecond](const QDateTime& instant) {
        const QDateTime wall = local(instant);
        const QDate date = wall.date();
        const QTime time = wall.time();
        return std::array<int, 6>{date.year(),
                                  date.month(),
                                  date.day(),
                                  toTheSecond ? time.hour() : 0,
                                  toTheSecond ? time.minute() : 0,
                                  toTheSecond ? time.second() : 0};
    };
    return lexicographic(fields(value), fields(operand));
}

/// Dates as orderings: on a date-time picker the value's exact instant against the operand's
/// whole second; otherwise the local days they fall on.
std::optional<Ordering> orderDates(const QDateTime& value, const QDateTime& operand,
                                   const RuleValueSchema& schema) {
    if (schema.valueType != RuleValueType::date) {
        return std::nullopt;
    }
    if (schema.display == RuleValueDisplay::dateTimePicker) {
        return value.toMSecsSinceEpoch() <=> wholeSecondDate(operand).toMSecsSinceEpoch();
    }
    return local(value).date().toJulianDay() <=> local(operand).date().toJulianDay();
}

std::optional<double> numeric(const RuleComponentValue& value) {
    if (const qint64* integer = value.asInteger()) {
        return static_cast<double>(*integer);
    }
    if (const double* number = value.asNumber()) {
        return *number;
    }
    return std::nullopt;
}

/// The first of bundle identifier, path and name that both references hold (not blank),
/// compared without regard to case. The any-application sentinel equals only itself.
RuleValueEquality applicationsMatch(const RuleApplicationReference& value,
                                    const RuleApplicationReference& operand) {
    const QString any = RuleApplicationReference::anyApplicationBundleIdentifier();
    const bool valueIsAny = value.bundleIdentifier == any;
    const bool operandIsAny = operand.bundleIdentifier == any;
    if (valueIsAny || operandIsAny) {
        return equalityOf(valueIsAny && operandIsAny);
    }
    using Field = std::optional<QString> RuleApplicationReference::*;
    for (Field field : {&RuleApplicationReference::bundleIdentifier, &RuleApplicationReference::path,
                        &RuleApplicationReference::name}) {
        const QString left = (value.*field).value_or(QString()).trimmed();
        const QString right = (operand.*field).value_or(QString()).trimmed();
        if (!left.isEmpty() && !right.isEmpty()) {
            return equalityOf(QString::compare(left, right, Qt::CaseInsensitive) == 0);
        }
    }
    return RuleValueEquality::incomparable;
}

RuleValueEquality equality(const RuleComponentValue& value, const std::optional<RuleComponentValue>& operand,
                           const RuleValueSchema& schema) {
    if (!operand || value.isNull() || operand->isNull()) {
        return RuleValueEquality::incomparable;
    }
    const RuleComponentValue& other = *operand;
    switch (value.type()) {
    case ValueType::application:
        if (const RuleApplicationReference* reference = other.asApplication()) {
            return applicationsMatch(*value.asApplication(), *reference);
        }
        break;
    case ValueType::array:
        // Arrays are never compared.
        break;
    case ValueType::boolean:
        if (const bool* flag = other.asBoolean()) {
            return equalityOf(*value.asBoolean() == *flag);
        }
        break;
    case ValueType::integer:
        if (const qint64* integer = other.asInteger()) {
            return equalityOf(*value.asInteger() == *integer);
        }
        if (const double* number = other.asNumber()) {
            return equalityOf(static_cast<double>(*value.asInteger()) == *number);
        }
        break;
    case ValueType::number:
        if (const auto number = numeric(other)) {
            return equalityOf(*value.asNumber() == *number);
        }
        break;
    case ValueType::string:
        if (const QString* string = other.asString()) {
            return equalityOf(canonical(*value.asString()) == canonical(*string));
        }
        break;
    case ValueType::stringList:
        if (const QStringList* list = other.asStringList()) {
            const QStringList& items = *value.asStringList();
            return equalityOf(
                items.size() == list->size() &&
                std::equal(items.begin(), items.end(), list->begin(),
                           [](const QString& a, const QString& b) { return canonical(a) == canonical(b); }));
        }
        break;
    case ValueType::date:
        if (const QDateTime* date = other.asDate()) {
            const auto ordering = compareCalendarDates(*value.asDate(), *date, schema);
            return ordering ? equalityOf(*ordering == 0) : RuleValueEquality::incomparable;
        }
        break;
    case ValueType::time:
        if (const QDateTime* time = other.asTime()) {
            return equalityOf(compareTimesOfDay(*value.asTime(), *time) == 0);
        }
        break;
    case ValueType::dictionary:
        if (const RuleComponentValue::Dictionary* entries = other.asDictionary()) {
            return equalityOf(*value.asDictionary() == *entries);
        }
        break;
    case ValueType::null:
        break;
    }
    return RuleValueEquality::incomparable;
}

struct TextTest {
    bool passed = false;
    bool regexMatchLimitReached = false;
};

TextTest matchesText(const RuleComponentValue& value, RuleValueOperator comparisonOperator,
                     const std::optional<RuleComponentValue>& operand) {
    if (!operand) {
        return {};
    }
    const QString* pattern = operand->asString();
    if (const QString* string = value.asString(); string && pattern) {
        switch (comparisonOperator) {
        case RuleValueOperator::contains:
            return {canonical(*string).contains(canonical(*pattern))};
        case RuleValueOperator::doesNotContain:
            return {!canonical(*string).contains(canonical(*pattern))};
        case RuleValueOperator::startsWith:
            return {canonical(*string).startsWith(canonical(*pattern))};
        case RuleValueOperator::endsWith:
            return {canonical(*string).endsWith(canonical(*pattern))};
        case RuleValueOperator::matchesRegex: {
            const RuleRegularExpressionMatch match = matchRegularExpression(*string, *pattern);
            return {match == RuleRegularExpressionMatch::matched,
                    match == RuleRegularExpressionMatch::matchLimitReached};
        }
        default:
            return {};
        }
    }
    const QStringList* items = value.asStringList();
    if (!items) {
        return {};
    }
    if (pattern) {
        if (comparisonOperator == RuleValueOperator::contains) {
            return {items->contains(*pattern)};
        }
        if (comparisonOperator == RuleValueOperator::doesNotContain) {
            return {!items->contains(*pattern)};
        }
        return {};
    }
    const QStringList* wanted = operand->asStringList();
    if (!wanted || wanted->isEmpty()) {
        return {};
    }
    const auto isItem = [items](const QString& text) {
        return items->contains(text);
    };
    if (comparisonOperator == RuleValueOperator::contains) {
        return {!items->isEmpty() && std::all_of(wanted->begin(), wanted->end(), isItem)};
    }
    if (comparisonOperator == RuleValueOperator::doesNotContain) {
        return {std::none_of(wanted->begin(), wanted->end(), isItem)};
    }
    return {};
}

/// -1, 0 or 1 for the value against the operand; none when the two cannot be ordered.
std::optional<int> ordering(const RuleComponentValue& value, const std::optional<RuleComponentValue>& operand,
                            const RuleValueSchema& schema) {
    if (!operand) {
        return std::nullopt;
    }
    switch (value.type()) {
    case ValueType::time:
        if (const QDateTime* time = operand->asTime()) {
            // The operand counts from its whole second; the value keeps its fraction.
            return sign(orderTimesOfDay(*value.asTime(), wholeSecondDate(*time)));
        }
        return std::nullopt;
    case ValueType::date:
        if (const QDateTime* date = operand->asDate()) {
            const auto ordered = orderDates(*value.asDate(), *date, schema);
            return ordered ? std::optional(sign(*ordered)) : std::nullopt;
        }
        return std::nullopt;
    case ValueType::integer:
    case ValueType::number: {
        const auto left = numeric(value);
        const auto right = numeric(*operand);
        if (!left || !right) {
            return std::nullopt;
        }
        return *left < *right ? -1 : (*left > *right ? 1 : 0);
    }
    default:
        return std::nullopt;
    }
}

/// Folded for name lookups: without case and without the marks of the canonical
/// decomposition ("Sábado" finds "sabado").
QString foldedName(const QString& text) {
    QList<uint> scalars = text.normalized(QString::NormalizationForm_D).toUcs4();
    scalars.removeIf([](uint scalar) { return QChar::category(scalar) == QChar::Mark_NonSpacing; });
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(scalars.constData()), scalars.size())
        .toCaseFolded();
}

/// The current locale's full month names (January first) or weekday names (Sunday first).
QStringList calendarNames(RuleValueDisplay display) {
    const QLocale locale;
    QStringList names;
    if (display == RuleValueDisplay::monthPicker) {
        for (int month = 1; month <= 12; ++month) {
            names.append(locale.monthName(month, QLocale::LongFormat));
        }
    } else if (display == RuleValueDisplay::weekdayPicker) {
        // Qt counts weekdays from Monday (1) to Sunday (7).
        for (int qtDay : {7, 1, 2, 3, 4, 5, 6}) {
            names.append(locale.dayName(qtDay, QLocale::LongFormat));
        }
    }
    return names;
}

/// Whether the value names a month or weekday whose 1-based position the operand lists
/// ("2,3": February and March, or Monday and Tuesday).
bool matchesAnyOf(const RuleComponentValue& value, const std::optional<RuleComponentValue>& operand,
                  const RuleValueSchema& schema) {
    const QString* name = value.asString();
    const QString* positions = operand ? operand->asString() : nullptr;
    if (!name || !positions) {
        return false;
    }
    const QStringList names = calendarNames(schema.display);
    const QString wanted = foldedName(*name);
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (!names[i].isEmpty() && foldedName(names[i]) == wanted) {
            return parseIntegerSet(*positions).count(i + 1) > 0;
        }
    }
    return false;
}

} // namespace

RuleValueComparison RuleVariableConditionHandler::compare(const RuleComponentValue& value,
                                                          RuleValueOperator comparisonOperator,
                                                          const std::optional<RuleComponentValue>& operand,
                                                          const RuleValueSchema& schema) {
    const auto passes = [](bool passed) {
        return RuleValueComparison{passed, false};
    };
    const auto ordered = [&](auto accepts) {
        const auto found = ordering(value, operand, schema);
        return passes(found && accepts(*found));
    };
    switch (comparisonOperator) {
    case RuleValueOperator::equals:
    case RuleValueOperator::isApplication:
        return passes(equality(value, operand, schema) == RuleValueEquality::equal);
    case RuleValueOperator::notEquals:
    case RuleValueOperator::isNotApplication:
        return passes(equality(value, operand, schema) == RuleValueEquality::different);
    case RuleValueOperator::contains:
    case RuleValueOperator::doesNotContain:
    case RuleValueOperator::startsWith:
    case RuleValueOperator::endsWith:
    case RuleValueOperator::matchesRegex: {
        const TextTest test = matchesText(value, comparisonOperator, operand);
        return {test.passed, test.regexMatchLimitReached};
    }
    case RuleValueOperator::lessThan:
        return ordered([](int order) { return order < 0; });
    case RuleValueOperator::lessThanOrEqual:
        return ordered([](int order) { return order <= 0; });
    case RuleValueOperator::greaterThan:
        return ordered([](int order) { return order > 0; });
    case RuleValueOperator::greaterThanOrEqual:
        return ordered([](int order) { return order >= 0; });
    case RuleValueOperator::isTrue:
        return passes(value.asBoolean() && *value.asBoolean());
    case RuleValueOperator::isFalse:
        return passes(value.asBoolean() && !*value.asBoolean());
    case RuleValueOperator::exists:
        return passes(!value.isNull());
    case RuleValueOperator::isEmpty:
        return passes(value.isEmptyValue());
    case RuleValueOperator::isRunning:
        // Running applications are a query of their own, never a comparison.
        return passes(false);
    case RuleValueOperator::isAnyOf:
        return passes(matchesAnyOf(value, operand, schema));
    }
    return {};
}

} // namespace mivo
