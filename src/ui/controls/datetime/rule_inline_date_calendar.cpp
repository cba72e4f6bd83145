#include "ui/controls/datetime/rule_inline_date_calendar.h"

#include "model/schema/schedule_value_texts.h"

namespace mivo::RuleInlineDateCalendar {

QDate startOfMonth(QDate date) { return QDate(date.year(), date.month(), 1); }

QDate addingMonths(QDate month, int months) {
    const QDate moved = startOfMonth(month).addMonths(months);
    return moved.isValid() ? moved : startOfMonth(month);
}

std::vector<RuleInlineDateCell> cells(QDate visibleMonth, const QLocale& locale,
                                      std::optional<QDate> selectedDay, QDate today) {
    std::vector<RuleInlineDateCell> result;
    if (!visibleMonth.isValid()) {
        return result;
    }
    const QDate first = startOfMonth(visibleMonth);
    // Qt numbers weekdays Monday 1 to Sunday 7.
    const int back = (first.dayOfWeek() - static_cast<int>(locale.firstDayOfWeek()) + 7) % 7;
    const QDate weekStart = first.addDays(-back);
    result.reserve(cellCount);
    for (int i = 0; i < cellCount; ++i) {
        const QDate date = weekStart.addDays(i);
        RuleInlineDateCell cell;
        cell.date = date;
        cell.isInVisibleMonth = date.year() == first.year() && date.month() == first.month();
        cell.isSelected = selectedDay && *selectedDay == date;
        cell.isToday = date == today;
        cell.isDisabled = today.isValid() && date < today;
        result.push_back(cell);
    }
    return result;
}

QStringList weekdayHeadings(const QLocale& locale) {
    const QStringList names = shortWeekdayNames(); // Sunday first
    if (names.size() != 7) {
        return names;
    }
    // Sunday is 0 here, Qt's 7.
    const int first = static_cast<int>(locale.firstDayOfWeek()) % 7;
    QStringList headings;
    for (int k = 0; k < 7; ++k) {
        headings.append(names.at((first + k) % 7));
    }
    return headings;
}

QString monthTitle(QDate month, const QLocale& locale) {
    return locale.toString(month, QStringLiteral("MMM yyyy"));
}

std::optional<QDateTime> pickedMoment(QDate day, int hour, int minute, int second, const QDateTime& now,
                                      const QTimeZone& zone) {
    const QDate today = now.toTimeZone(zone).date();
    if (day < today) {
        return std::nullopt;
    }
    const QDateTime moment(day, QTime(hour, minute, second), zone);
    if (!moment.isValid()) {
        return std::nullopt;
    }
    if (moment < now) {
        return now.addSecs(60).toTimeZone(zone);
    }
    return moment;
}

} // namespace mivo::RuleInlineDateCalendar
