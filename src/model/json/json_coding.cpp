#include "model/json/json_coding.h"

#include <QCborValue>
#include <QRegularExpression>
#include <QTimeZone>
#include <cmath>

namespace mivo {

namespace {

RuleDecodingError failure(const QString& problem) { return RuleDecodingError(QString(), problem); }

QString kindName(QJsonValue::Type type) {
    switch (type) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return QStringLiteral("a boolean");
    case QJsonValue::Double:
        return QStringLiteral("a number");
    case QJsonValue::String:
        return QStringLiteral("a string");
    case QJsonValue::Array:
        return QStringLiteral("an array");
    case QJsonValue::Object:
        return QStringLiteral("an object");
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("nothing");
}

template <typename Json> RuleDecodingError wrongKind(const char* expected, const Json& found) {
    return failure(
        QStringLiteral("expected %1, found %2").arg(QLatin1String(expected), kindName(found.type())));
}

RuleDecodingError invalidDateTime() { return failure(QStringLiteral("expected an ISO 8601 date-time")); }

/// The form the rules file writes ("2024-01-02T03:04:05Z", ASCII digits), read without the
/// general pattern; none for any other text, which the pattern then decides on.
std::optional<QDateTime> plainDateTime(const QString& text) {
    if (text.size() != 20) {
        return std::nullopt;
    }
    const char16_t* units = QStringView(text).utf16();
    int fields[6];
    for (int field = 0; field < 6; ++field) {
        const int at = field == 0 ? 0 : 2 + 3 * field;
        const int width = field == 0 ? 4 : 2;
        int number = 0;
        for (int i = at; i < at + width; ++i) {
            if (units[i] < u'0' || units[i] > u'9') {
                return std::nullopt;
            }
            number = number * 10 + (units[i] - u'0');
        }
        fields[field] = number;
    }
    if (units[4] != u'-' || units[7] != u'-' || units[10] != u'T' || units[13] != u':' || units[16] != u':' ||
        units[19] != u'Z') {
        return std::nullopt;
    }
    const QDate date(fields[0], fields[1], fields[2]);
    const QTime time(fields[3], fields[4], fields[5]);
    if (!date.isValid() || !time.isValid() || date.year() < 1) {
        throw invalidDateTime();
    }
    return QDateTime(date, time, Qt::UTC);
}

// 2^63 as a double: the first value past the signed 64-bit range.
constexpr double kTwoToThe63 = 9223372036854775808.0;

template <typename Json> auto readObject(const Json& value) {
    if (!value.isObject()) {
        throw wrongKind("an object", value);
    }
    return value.toObject();
}

template <typename Json> auto readArray(const Json& value) {
    if (!value.isArray()) {
        throw wrongKind("an array", value);
    }
    return value.toArray();
}

template <typename Json> QString readString(const Json& value) {
    if (!value.isString()) {
        throw wrongKind("a string", value);
    }
    return value.toString();
}

template <typename Json> bool readBool(const Json& value) {
    if (!value.isBool()) {
        throw wrongKind("a boolean", value);
    }
    return value.toBool();
}

template <typename Json> double readNumber(const Json& value) {
    if (!value.isDouble()) {
        throw wrongKind("a number", value);
    }
    return value.toDouble();
}

// QJsonDocument keeps a whole number that fits in 64 bits as an integer, exactly; whatever
// stayed a double is either fractional or out of range.
std::optional<qint64> exactInteger(const QJsonValue& value) {
    const QCborValue cbor = QCborValue::fromJsonValue(value);
    if (cbor.isInteger()) {
        return cbor.toInteger();
    }
    return std::nullopt;
}

std::optional<qint64> exactInteger(const JsonRef& value) { return value.toInteger(); }

template <typename Json> qint64 readInteger(const Json& value) {
    if (!value.isDouble()) {
        throw wrongKind("an integer", value);
    }
    if (const std::optional<qint64> exact = exactInteger(value)) {
        return *exact;
    }
    const double d = value.toDouble();
    if (std::isfinite(d) && d == std::trunc(d) && d >= -kTwoToThe63 && d < kTwoToThe63) {
        return static_cast<qint64>(d);
    }
    throw failure(QStringLiteral("expected a whole number within the 64-bit range"));
}

template <typename Json> QUuid readUuid(const Json& value) {
    if (auto id = uuidFromText(readString(value))) {
        return *id;
    }
    throw failure(QStringLiteral("expected a UUID"));
}

template <typename Json> QDateTime readDateTime(const Json& value) {
    const QString text = readString(value);
    if (const std::optional<QDateTime> plain = plainDateTime(text)) {
        return *plain;
    }
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})[Tt](\\d{2}):(\\d{2}):(\\d{2})(?:\\.(\\d+))?"
                       "(?:([Zz])|([+-])(\\d{2}):(\\d{2}))\\z"));
    const QRegularExpressionMatch match = pattern.match(text);
    const auto number = [&](int group) {
        return match.capturedView(group).toInt();
    };
    const auto invalid = [] {
        return failure(QStringLiteral("expected an ISO 8601 date-time"));
    };
    if (!match.hasMatch()) {
        throw invalid();
    }
    const QDate date(number(1), number(2), number(3));
    int milliseconds = 0;
    if (match.hasCaptured(7)) {
        const QString fraction = (match.captured(7) + QStringLiteral("00")).left(3);
        milliseconds = fraction.toInt();
    }
    const QTime time(number(4), number(5), number(6), milliseconds);
    int offsetSeconds = 0;
    if (!match.hasCaptured(8)) {
        const int hours = number(10);
        const int minutes = number(11);
        if (hours > 23 || minutes > 59) {
            throw invalid();
        }
        offsetSeconds = (hours * 60 + minutes) * 60 * (match.capturedView(9) == QLatin1String("-") ? -1 : 1);
    }
    if (!date.isValid() || !time.isValid()) {
        throw invalid();
    }
    const QDateTime result = QDateTime(date, time, Qt::UTC).addSecs(-offsetSeconds);
    // An offset may carry the instant past the years that can be written back.
    if (!result.isValid() || result.date().year() < 1 || result.date().year() > 9999) {
        throw invalid();
    }
    return result;
}

} // namespace

RuleDecodingError::RuleDecodingError(const QString& path, const QString& problem)
    : RuleCodedError(QStringLiteral("decoding_failed"),
                     (path.isEmpty() ? problem : path + QStringLiteral(": ") + problem) + QLatin1Char('.'))
    , m_path(path)
    , m_problem(problem) {}

RuleDecodingError RuleDecodingError::inside(const QString& key) const {
    if (m_path.isEmpty() || m_path.startsWith(QLatin1Char('['))) {
        return RuleDecodingError(key + m_path, m_problem);
    }
    return RuleDecodingError(key + QLatin1Char('.') + m_path, m_problem);
}

RuleDecodingError RuleDecodingError::insideElement(qsizetype index) const {
    const QString segment = QStringLiteral("[%1]").arg(index);
    if (m_path.isEmpty() || m_path.startsWith(QLatin1Char('['))) {
        return RuleDecodingError(segment + m_path, m_problem);
    }
    return RuleDecodingError(segment + QLatin1Char('.') + m_path, m_problem);
}

std::optional<QUuid> uuidFromText(const QString& text) {
    if (text.size() != 36) {
        return std::nullopt;
    }
    for (qsizetype i = 0; i < 36; ++i) {
        const char16_t unit = text.at(i).unicode();
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hex = (unit >= u'0' && unit <= u'9') || (unit >= u'a' && unit <= u'f') ||
                         (unit >= u'A' && unit <= u'F');
        if (dash ? unit != u'-' : !hex) {
            return std::nullopt;
        }
    }
    return QUuid::fromString(text);
}

QJsonObject ObjectFromJson::operator()(const QJsonValue& value) const { return readObject(value); }
JsonObjectRef ObjectFromJson::operator()(const JsonRef& value) const { return readObject(value); }

QJsonArray ArrayFromJson::operator()(const QJsonValue& value) const { return readArray(value); }
JsonArrayRef ArrayFromJson::operator()(const JsonRef& value) const { return readArray(value); }

QString StringFromJson::operator()(const QJsonValue& value) const { return readString(value); }
QString StringFromJson::operator()(const JsonRef& value) const { return readString(value); }

bool BoolFromJson::operator()(const QJsonValue& value) const { return readBool(value); }
bool BoolFromJson::operator()(const JsonRef& value) const { return readBool(value); }

double NumberFromJson::operator()(const QJsonValue& value) const { return readNumber(value); }
double NumberFromJson::operator()(const JsonRef& value) const { return readNumber(value); }

qint64 IntegerFromJson::operator()(const QJsonValue& value) const { return readInteger(value); }
qint64 IntegerFromJson::operator()(const JsonRef& value) const { return readInteger(value); }

QUuid UuidFromJson::operator()(const QJsonValue& value) const { return readUuid(value); }
QUuid UuidFromJson::operator()(const JsonRef& value) const { return readUuid(value); }

QDateTime DateTimeFromJson::operator()(const QJsonValue& value) const { return readDateTime(value); }
QDateTime DateTimeFromJson::operator()(const JsonRef& value) const { return readDateTime(value); }

QString uuidText(const QUuid& id) {
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray bytes = id.toRfc4122();
    char text[36];
    int at = 0;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            text[at++] = '-';
        }
        const auto byte = static_cast<unsigned char>(bytes[i]);
        text[at++] = hex[byte >> 4];
        text[at++] = hex[byte & 0xF];
    }
    return QString::fromLatin1(text, sizeof text);
}

QDateTime wholeSeconds(const QDateTime& dateTime) {
    if (!dateTime.isValid()) {
        return dateTime;
    }
    const QDateTime utc = dateTime.toUTC();
    const QTime time = utc.time();
    return QDateTime(utc.date(), QTime(time.hour(), time.minute(), time.second()), Qt::UTC);
}

QString dateTimeText(const QDateTime& dateTime) {
    const QDateTime utc = wholeSeconds(dateTime);
    if (!utc.isValid() || utc.date().year() < 1 || utc.date().year() > 9999) {
        throw RuleCodedError(QStringLiteral("invalid_date_time"),
                             QStringLiteral("A date outside the years 1 to 9999 cannot be written."));
    }
    const QDate date = utc.date();
    const QTime time = utc.time();
    char text[20];
    const auto digits = [&](int at, int value, int width) {
        for (int i = width - 1; i >= 0; --i) {
            text[at + i] = char('0' + value % 10);
            value /= 10;
        }
    };
    digits(0, date.year(), 4);
    text[4] = '-';
    digits(5, date.month(), 2);
    text[7] = '-';
    digits(8, date.day(), 2);
    text[10] = 'T';
    digits(11, time.hour(), 2);
    text[13] = ':';
    digits(14, time.minute(), 2);
    text[16] = ':';
    digits(17, time.second(), 2);
    text[19] = 'Z';
    return QString::fromLatin1(text, sizeof text);
}

} // namespace mivo
