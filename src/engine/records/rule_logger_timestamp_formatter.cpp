#include "engine/records/rule_logger_timestamp_formatter.h"

#include <QRegularExpression>
#include <cstdlib>

namespace mivo {

namespace {

QString offsetText(int offsetSeconds) {
    if (offsetSeconds == 0) {
        return QStringLiteral("Z");
    }
    const int magnitude = std::abs(offsetSeconds);
    QString text = QStringLiteral("%1%2:%3")
                       .arg(QChar(offsetSeconds < 0 ? u'-' : u'+'))
                       .arg(magnitude / 3600, 2, 10, QLatin1Char('0'))
                       .arg(magnitude / 60 % 60, 2, 10, QLatin1Char('0'));
    if (magnitude % 60 != 0) {
        text += QStringLiteral(":%1").arg(magnitude % 60, 2, 10, QLatin1Char('0'));
    }
    return text;
}

} // namespace

RuleLoggerTimestampFormatter::RuleLoggerTimestampFormatter(QTimeZone zone)
    : m_zone(std::move(zone)) {}

const RuleLoggerTimestampFormatter& RuleLoggerTimestampFormatter::shared() {
    static const RuleLoggerTimestampFormatter formatter(QTimeZone::systemTimeZone());
    return formatter;
}

QString RuleLoggerTimestampFormatter::format(const QDateTime& instant) const {
    const QDateTime local = instant.toTimeZone(m_zone);
    const QDate date = local.date();
    const QTime time = local.time();
    if (date.year() < 0 || date.year() > 9999) {
        return local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz ")) + offsetText(local.offsetFromUtc());
    }
    // Written digit by digit: every log entry carries one, and QDateTime::toString reads its
    // pattern and the calendar anew each time.
    char16_t text[24];
    const auto put = [&text](int at, int value, int digits) {
        for (int position = at + digits - 1; position >= at; --position) {
            text[position] = char16_t(u'0' + value % 10);
            value /= 10;
        }
    };
    put(0, date.year(), 4);
    text[4] = u'-';
    put(5, date.month(), 2);
    text[7] = u'-';
    put(8, date.day(), 2);
    text[10] = u' ';
    put(11, time.hour(), 2);
    text[13] = u':';
    put(14, time.minute(), 2);
    text[16] = u':';
    put(17, time.second(), 2);
    text[19] = u'.';
    put(20, time.msec(), 3);
    text[23] = u' ';
    return QString(reinterpret_cast<const QChar*>(text), 24) + offsetText(local.offsetFromUtc());
}

std::optional<QDateTime> RuleLoggerTimestampFormatter::parse(QStringView text) const {
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2}) (\d{2}):(\d{2}):(\d{2})\.(\d{3}) (?:(Z)|([+-])(\d{2}):(\d{2})(?::(\d{2}))?)\z)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const auto number = [&](int group) {
        return match.capturedView(group).toInt();
    };
    const QDate date(number(1), number(2), number(3));
    const QTime time(number(4), number(5), number(6), number(7));
    if (!date.isValid() || !time.isValid()) {
        return std::nullopt;
    }
    int offset = 0;
    if (!match.hasCaptured(8)) {
        offset = number(10) * 3600 + number(11) * 60 + (match.hasCaptured(12) ? number(12) : 0);
        if (match.capturedView(9) == u"-") {
            offset = -offset;
        }
    }
    const QDateTime result(date, time, Qt::OffsetFromUTC, offset);
    if (!result.isValid()) {
        return std::nullopt;
    }
    return result.toUTC();
}

} // namespace mivo
