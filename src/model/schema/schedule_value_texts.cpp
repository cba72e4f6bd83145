#include "model/schema/schedule_value_texts.h"

#include <QLocale>
#include <optional>

namespace mivo {

namespace {

// A decimal integer with an optional sign and nothing else (no white space), within 64 bits.
std::optional<qint64> strictInteger(QStringView text) {
    QStringView digits = text;
    if (digits.startsWith(u'+') || digits.startsWith(u'-')) {
        digits = digits.mid(1);
    }
    if (digits.isEmpty()) {
        return std::nullopt;
    }
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
    }
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

QString namesOf(const std::set<qint64>& numbers, const QStringList& names, const QString& fallback) {
    QStringList picked;
    for (qint64 number = 1; number <= names.size(); ++number) {
        if (numbers.count(number) && !names[number - 1].isEmpty()) {
            picked.append(names[number - 1]);
        }
    }
    return picked.isEmpty() ? fallback : picked.join(QStringLiteral(", "));
}

// Qt numbers weekdays from Monday (1) to Sunday (7); ours start on Sunday.
QStringList weekdayNames(QLocale::FormatType format) {
    const QLocale locale;
    QStringList names;
    for (int qtDay : {7, 1, 2, 3, 4, 5, 6}) {
        QString name = locale.standaloneDayName(qtDay, format);
        if (name.isEmpty()) {
            name = locale.dayName(qtDay, format);
        }
        if (name.isEmpty()) {
            return {};
        }
        names.append(name);
    }
    return names;
}

QStringList shortMonthNames(const QLocale& locale) {
    QStringList names;
    for (int month = 1; month <= 12; ++month) {
        const QString name = locale.monthName(month, QLocale::ShortFormat);
        if (name.isEmpty()) {
            return {};
        }
        names.append(name);
    }
    return names;
}

} // namespace

std::set<qint64> parseIntegerSet(const QString& text) {
    std::set<qint64> numbers;
    for (const QString& piece : text.split(u',', Qt::SkipEmptyParts)) {
        if (const auto number = strictInteger(piece.trimmed())) {
            numbers.insert(*number);
        }
    }
    return numbers;
}

QString integerSetText(const std::set<qint64>& numbers) {
    QStringList texts;
    for (qint64 number : numbers) {
        texts.append(QString::number(number));
    }
    return texts.join(u',');
}

QString weekdayListText(const QString& stored, const QString& fallback) {
    return namesOf(parseIntegerSet(stored), shortWeekdayNames(), fallback);
}

QString monthListText(const QString& stored, const QString& fallback) {
    return namesOf(parseIntegerSet(stored), posixShortMonthNames(), fallback);
}

QString monthDayListText(const QString& stored) {
    const std::set<qint64> days = parseIntegerSet(stored);
    if (days.empty()) {
        return QStringLiteral("days");
    }
    QStringList texts;
    for (qint64 day : days) {
        texts.append(QString::number(day));
    }
    return texts.join(QStringLiteral(", "));
}

QStringList shortWeekdayNames() { return weekdayNames(QLocale::ShortFormat); }

QStringList weekdaySymbols() { return weekdayNames(QLocale::NarrowFormat); }

QStringList posixShortMonthNames() { return shortMonthNames(QLocale::c()); }

QString monthTitle(const QDateTime& instant) {
    const int month = instant.toLocalTime().date().month();
    const QString name = QLocale().monthName(month, QLocale::ShortFormat);
    return name.isEmpty() ? QString::number(month) : name;
}

QList<RuleMonthDay> RuleMonthDay::parseList(const QString& stored) {
    QList<RuleMonthDay> result;
    for (const QString& piece : stored.split(u',', Qt::SkipEmptyParts)) {
        // At most two parts, split at the first "-" that ends a non-empty part: leading dashes
        // are skipped, not read as a sign, and do not use up the split.
        qsizetype start = 0;
        while (start < piece.size() && piece[start] == u'-') {
            ++start;
        }
        const QString rest = piece.mid(start);
        const qsizetype dash = rest.indexOf(u'-');
        QStringList parts = dash < 0 ? QStringList{rest} : QStringList{rest.left(dash), rest.mid(dash + 1)};
        parts.removeAll(QString());
        QList<qint64> numbers;
        for (const QString& part : parts) {
            if (const auto number = strictInteger(part)) {
                numbers.append(*number);
            }
        }
        if (numbers.size() == 2) {
            result.append({numbers[0], numbers[1]});
        }
    }
    std::stable_sort(result.begin(), result.end());
    return result;
}

QString RuleMonthDay::listValue(const std::set<RuleMonthDay>& monthDays) {
    QStringList texts;
    for (const RuleMonthDay& monthDay : monthDays) {
        texts.append(QString::number(monthDay.month) + u'-' + QString::number(monthDay.day));
    }
    return texts.join(u',');
}

QString RuleMonthDay::title(const RuleMonthDay& monthDay) {
    const QStringList names = shortMonthNames(QLocale());
    if (monthDay.month >= 1 && monthDay.month <= names.size()) {
        return names[monthDay.month - 1] + u' ' + QString::number(monthDay.day);
    }
    return QString::number(monthDay.month) + u'/' + QString::number(monthDay.day);
}

QString RuleMonthDay::listText(const QString& stored) {
    const QList<RuleMonthDay> monthDays = parseList(stored);
    if (monthDays.isEmpty()) {
        return QStringLiteral("dates");
    }
    QStringList titles;
    for (const RuleMonthDay& monthDay : monthDays) {
        titles.append(title(monthDay));
    }
    return titles.join(QStringLiteral(", "));
}

RuleTimeOfDay parseTimeOfDay(const QString& text, int maximumHour) {
    // Three pieces at most; the third keeps any further ":".
    QStringList pieces;
    qsizetype start = 0;
    for (int i = 0; i < 2; ++i) {
        const qsizetype colon = text.indexOf(u':', start);
        if (colon < 0) {
            break;
        }
        pieces.append(text.mid(start, colon - start));
        start = colon + 1;
    }
    pieces.append(text.mid(start));
    const auto part = [&](int index) {
        return index < pieces.size() ? strictInteger(pieces[index]).value_or(0) : 0;
    };
    const qint64 hour = part(0);
    const qint64 minute = part(1);
    const qint64 second = part(2);
    if (maximumHour == 24 && hour == 24 && minute == 0) {
        return {24, 0, 0};
    }
    return {static_cast<int>(std::clamp<qint64>(hour, 0, 23)),
            static_cast<int>(std::clamp<qint64>(minute, 0, 59)),
            static_cast<int>(std::clamp<qint64>(second, 0, 59))};
}

QDateTime wholeSecondDate(const QDateTime& instant) {
    if (!instant.isValid()) {
        return instant;
    }
    // Dropping the fraction directly, rather than rebuilding the instant from its wall-clock
    // fields, keeps an instant in a repeated hour (clocks set back) where it is.
    const qint64 milliseconds = instant.toMSecsSinceEpoch();
    const qint64 fraction = ((milliseconds % 1000) + 1000) % 1000;
    return instant.addMSecs(-fraction);
}

} // namespace mivo
