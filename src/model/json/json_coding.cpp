#include "model/json/json_coding.h"

#include <QCborValue>
#include <QRegularExpression>
#include <QTimeZone>
#include <array>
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

char16_t unitAt(const QString& text, qsizetype i) { return text.at(i).unicode(); }
char16_t unitAt(QLatin1String text, qsizetype i) { return char16_t(uchar(text.data()[i])); }

RuleDecodingError invalidDateTime() { return failure(QStringLiteral("expected an ISO 8601 date-time")); }

/// The form the rules file writes ("2024-01-02T03:04:05Z", ASCII digits), read without the
/// general pattern; none for any other text, which the pattern then decides on.
template <typename Text> std::optional<QDateTime> plainDateTime(const Text& text) {
    if (text.size() != 20) {
        return std::nullopt;
    }
    const auto units = [&text](int i) {
        return unitAt(text, i);
    };
    int fields[6];
    for (int field = 0; field < 6; ++field) {
        const int at = field == 0 ? 0 : 2 + 3 * field;
        const int width = field == 0 ? 4 : 2;
        int number = 0;
        for (int i = at; i < at + width; ++i) {
            if (units(i) < u'0' || units(i) > u'9') {
                return std::nullopt;
            }
            number = number * 10 + (units(i) - u'0');
        }
        fields[field] = number;
    }
    if (units(4) != u'-' || units(7) != u'-' || units(10) != u'T' || units(13) != u':' || units(16) != u':' ||
        units(19) != u'Z') {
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

// The value of each byte as a hexadecimal digit, -1 for any other; a table, as every
// identifier of a rules file is 32 of them.
constexpr std::array<signed char, 256> kHexDigits = [] {
    std::array<signed char, 256> digits{};
    for (int unit = 0; unit < 256; ++unit) {
        digits[size_t(unit)] = unit >= '0' && unit <= '9'   ? char(unit - '0')
                               : unit >= 'a' && unit <= 'f' ? char(unit - 'a' + 10)
                               : unit >= 'A' && unit <= 'F' ? char(unit - 'A' + 10)
                                                            : char(-1);
    }
    return digits;
}();

int hexDigit(char16_t unit) { return unit < 256 ? kHexDigits[unit] : -1; }

// The 8-4-4-4-12 form in either case, read digit by digit.
template <typename Text> std::optional<QUuid> uuidFrom(const Text& text) {
    if (text.size() != 36) {
        return std::nullopt;
    }
    uchar bytes[16];
    int byte = 0;
    for (qsizetype i = 0; i < 36;) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (unitAt(text, i) != u'-') {
                return std::nullopt;
            }
            ++i;
            continue;
        }
        const int high = hexDigit(unitAt(text, i));
        const int low = hexDigit(unitAt(text, i + 1));
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        bytes[byte++] = uchar(high << 4 | low);
        i += 2;
    }
    return QUuid(uint(bytes[0]) << 24 | uint(bytes[1]) << 16 | uint(bytes[2]) << 8 | bytes[3],
                 ushort(bytes[4] << 8 | bytes[5]), ushort(bytes[6] << 8 | bytes[7]), bytes[8], bytes[9],
                 bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
}

QUuid readUuid(const QJsonValue& value) {
    if (auto id = uuidFromText(readString(value))) {
        return *id;
    }
    throw failure(QStringLiteral("expected a UUID"));
}

QUuid readUuid(const JsonRef& value) {
    // Read in place, without a text of its own, when written as Mivo writes it.
    if (const std::optional<QLatin1String> plain = value.plainAscii()) {
        if (auto id = uuidFrom(*plain)) {
            return *id;
        }
    }
    if (auto id = uuidFromText(readString(value))) {
        return *id;
    }
    throw failure(QStringLiteral("expected a UUID"));
}

std::optional<QDateTime> plainDateTimeOf(const QJsonValue&) { return std::nullopt; }

std::optional<QDateTime> plainDateTimeOf(const JsonRef& value) {
    const std::optional<QLatin1String> plain = value.plainAscii();
    return plain ? plainDateTime(*plain) : std::nullopt;
}

template <typename Json> QDateTime readDateTime(const Json& value) {
    if (const std::optional<QDateTime> plain = plainDateTimeOf(value)) {
        return *plain;
    }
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

std::optional<QUuid> uuidFromText(const QString& text) { return uuidFrom(text); }

QJsonObject ObjectFromJson::operator()(const QJsonValue& value) const { return readObject(value); }
JsonObjectRef ObjectFromJson::operator()(const JsonRef& value) const { return readObject(value); }

QJsonArray ArrayFromJson::operator()(const QJsonValue& value) const { return readArray(value); }
JsonArrayRef ArrayFromJson::operator()(const JsonRef& value) const { return readArray(value); }

QString StringFromJson::operator()(const QJsonValue& value) const { return readString(value); }
QString StringFromJson::operator()(const JsonRef& value) const { return readString(value); }

QString SharedStringFromJson::operator()(const QJsonValue& value) const { return readString(value); }
QString SharedStringFromJson::operator()(const JsonRef& value) const {
    return value.isString() ? value.toSharedString() : readString(value);
}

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

UuidChars uuidChars(const QUuid& id) {
    static const char hex[] = "0123456789ABCDEF";
    const uchar bytes[16] = {
        uchar(id.data1 >> 24), uchar(id.data1 >> 16), uchar(id.data1 >> 8), uchar(id.data1),
        uchar(id.data2 >> 8),  uchar(id.data2),       uchar(id.data3 >> 8), uchar(id.data3),
        id.data4[0],           id.data4[1],           id.data4[2],          id.data4[3],
        id.data4[4],           id.data4[5],           id.data4[6],          id.data4[7]};
    // Where each byte's two digits go, around the dashes of 8-4-4-4-12.
    static constexpr int kAt[16] = {0, 2, 4, 6, 9, 11, 14, 16, 19, 21, 24, 26, 28, 30, 32, 34};
    UuidChars chars;
    for (int i = 0; i < 16; ++i) {
        chars.text[kAt[i]] = hex[bytes[i] >> 4];
        chars.text[kAt[i] + 1] = hex[bytes[i] & 0xF];
    }
    chars.text[8] = chars.text[13] = chars.text[18] = chars.text[23] = '-';
    return chars;
}

QString uuidText(const QUuid& id) { return uuidChars(id).view(); }

QDateTime wholeSeconds(const QDateTime& dateTime) {
    if (!dateTime.isValid()) {
        return dateTime;
    }
    const QDateTime utc = dateTime.toUTC();
    const QTime time = utc.time();
    return QDateTime(utc.date(), QTime(time.hour(), time.minute(), time.second()), Qt::UTC);
}

DateTimeChars dateTimeChars(const QDateTime& dateTime) {
    const auto outOfRange = [] {
        return RuleCodedError(QStringLiteral("invalid_date_time"),
                              QStringLiteral("A date outside the years 1 to 9999 cannot be written."));
    };
    if (!dateTime.isValid()) {
        throw outOfRange();
    }
    // The UTC calendar date and time of the whole second, from the count of milliseconds
    // (proleptic Gregorian, as QDate): no conversion through QDateTime's parts.
    const auto floorDivide = [](qint64 value, qint64 by) {
        return value / by - (value % by < 0 ? 1 : 0);
    };
    const qint64 seconds = floorDivide(dateTime.toMSecsSinceEpoch(), 1000);
    const qint64 days = floorDivide(seconds, 86400);
    const qint64 secondOfDay = seconds - days * 86400;
    // Days since 1970-01-01 to a civil date, in eras of 400 years from 0000-03-01.
    const qint64 shifted = days + 719468;
    const qint64 era = floorDivide(shifted, 146097);
    const qint64 dayOfEra = shifted - era * 146097;
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 monthIndex = (5 * dayOfYear + 2) / 153;
    const qint64 day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    const qint64 month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    const qint64 year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    if (year < 1 || year > 9999) {
        throw outOfRange();
    }
    DateTimeChars chars;
    char* const text = chars.text;
    const auto digits = [&](int at, qint64 value, int width) {
        for (int i = width - 1; i >= 0; --i) {
            text[at + i] = char('0' + value % 10);
            value /= 10;
        }
    };
    digits(0, year, 4);
    text[4] = '-';
    digits(5, month, 2);
    text[7] = '-';
    digits(8, day, 2);
    text[10] = 'T';
    digits(11, secondOfDay / 3600, 2);
    text[13] = ':';
    digits(14, secondOfDay / 60 % 60, 2);
    text[16] = ':';
    digits(17, secondOfDay % 60, 2);
    text[19] = 'Z';
    return chars;
}

QString dateTimeText(const QDateTime& dateTime) { return dateTimeChars(dateTime).view(); }

} // namespace mivo
