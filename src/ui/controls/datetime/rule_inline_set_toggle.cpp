#include "ui/controls/datetime/rule_inline_set_toggle.h"

#include <set>

namespace mivo {

namespace {

template <typename T> void toggle(std::set<T>& items, const T& item) {
    if (items.contains(item) && items.size() >= 2) {
        items.erase(item);
    } else {
        items.insert(item);
    }
}

std::set<RuleMonthDay> monthDaySet(const QString& stored) {
    const QList<RuleMonthDay> list = RuleMonthDay::parseList(stored);
    return {list.begin(), list.end()};
}

} // namespace

QString toggledIntegerSetText(const QString& stored, qint64 number) {
    std::set<qint64> numbers = parseIntegerSet(stored);
    toggle(numbers, number);
    return integerSetText(numbers);
}

QString toggledMonthDayListText(const QString& stored, const RuleMonthDay& monthDay) {
    std::set<RuleMonthDay> items = monthDaySet(stored);
    toggle(items, monthDay);
    return RuleMonthDay::listValue(items);
}

bool monthDayListContains(const QString& stored, const RuleMonthDay& monthDay) {
    return monthDaySet(stored).contains(monthDay);
}

} // namespace mivo
