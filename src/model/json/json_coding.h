#pragma once

#include "model/json/json_reader.h"
#include "platform/rule_coded_error.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>
#include <optional>
#include <utility>

namespace mivo {

/// A rule document (or part of one) that cannot be read. The message names the key path of
/// the offending value ("rules[0].ruleData.kind: expected one of ..."). Code "decoding_failed".
class RuleDecodingError final : public RuleCodedError {
public:
    RuleDecodingError(const QString& path, const QString& problem);

    const QString& path() const noexcept { return m_path; }
    const QString& problem() const noexcept { return m_problem; }

    /// Readers add the segments of the path as the error travels outwards.
    [[nodiscard]] RuleDecodingError inside(const QString& key) const;
    [[nodiscard]] RuleDecodingError insideElement(qsizetype index) const;

private:
    QString m_path;
    QString m_problem;
};

/// Runs `read` and, when it fails, puts `key` in front of the failure's path.
template <typename Read> auto readAtKey(const QString& key, Read&& read) -> decltype(read()) {
    try {
        return read();
    } catch (const RuleDecodingError& error) {
        throw error.inside(key);
    }
}

template <typename Read> auto readAtIndex(qsizetype index, Read&& read) -> decltype(read()) {
    try {
        return read();
    } catch (const RuleDecodingError& error) {
        throw error.insideElement(index);
    }
}

// Readers of single JSON values, of QJsonDocument's values and of a ParsedJson's alike; each
// throws RuleDecodingError with an empty path. They are function objects, so that a reader can be
// handed to JsonObjectReader::read by name for either kind of value.
inline constexpr struct ObjectFromJson {
    QJsonObject operator()(const QJsonValue& value) const;
    JsonObjectRef operator()(const JsonRef& value) const;
} objectFromJson{};
inline constexpr struct ArrayFromJson {
    QJsonArray operator()(const QJsonValue& value) const;
    JsonArrayRef operator()(const JsonRef& value) const;
} arrayFromJson{};
inline constexpr struct StringFromJson {
    QString operator()(const QJsonValue& value) const;
    QString operator()(const JsonRef& value) const;
} stringFromJson{};
/// The same text, for texts that repeat across a document (component keys, option values):
/// equal texts of a ParsedJson may share one QString (see JsonRef::toSharedString).
inline constexpr struct SharedStringFromJson {
    QString operator()(const QJsonValue& value) const;
    QString operator()(const JsonRef& value) const;
} sharedStringFromJson{};
inline constexpr struct BoolFromJson {
    bool operator()(const QJsonValue& value) const;
    bool operator()(const JsonRef& value) const;
} boolFromJson{};
/// Any JSON number.
inline constexpr struct NumberFromJson {
    double operator()(const QJsonValue& value) const;
    double operator()(const JsonRef& value) const;
} numberFromJson{};
/// A whole JSON number within the signed 64-bit range, read exactly.
inline constexpr struct IntegerFromJson {
    qint64 operator()(const QJsonValue& value) const;
    qint64 operator()(const JsonRef& value) const;
} integerFromJson{};
/// 36 characters, 8-4-4-4-12 hexadecimal digits in either case.
inline constexpr struct UuidFromJson {
    QUuid operator()(const QJsonValue& value) const;
    QUuid operator()(const JsonRef& value) const;
} uuidFromJson{};
/// An ISO 8601 internet date-time ("2024-01-02T03:04:05Z"); fractional seconds and offsets
/// ("2024-01-02T03:04:05.678+02:00") are accepted. The result is in UTC, with milliseconds.
inline constexpr struct DateTimeFromJson {
    QDateTime operator()(const QJsonValue& value) const;
    QDateTime operator()(const JsonRef& value) const;
} dateTimeFromJson{};

/// The same form from a text, without trimming; none for anything else (braces included).
std::optional<QUuid> uuidFromText(const QString& text);

/// Calls `visit(key, value)` for each member of the object, in the object's own order.
template <typename Visit> void forEachMember(const QJsonObject& object, Visit&& visit) {
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        visit(it.key(), QJsonValue(it.value()));
    }
}

template <typename Visit> void forEachMember(const JsonObjectRef& object, Visit&& visit) {
    object.forEachMember(std::forward<Visit>(visit));
}

/// A string written as ASCII without escapes, as a view into a ParsedJson's text; none for any
/// other value, and always for a QJsonValue (whose texts are QStrings already).
inline std::optional<QLatin1String> plainAsciiOf(const QJsonValue&) { return std::nullopt; }
inline std::optional<QLatin1String> plainAsciiOf(const JsonRef& value) { return value.plainAscii(); }

/// A reader of an enumeration stored as one of its strings, for JsonObjectReader::read.
template <typename Enum> auto storedEnumReader(std::optional<Enum> (*convert)(const QString&)) {
    return [convert](const auto& value) {
        const QString text = stringFromJson(value);
        if (const std::optional<Enum> result = convert(text)) {
            return *result;
        }
        throw RuleDecodingError(QString(), QStringLiteral("unknown value \"%1\"").arg(text));
    };
}

/// The same, reading a text written as plain ASCII in place with `convertAscii` (the rules file
/// stores an enumeration for every node); any other value, and a text it does not know, is read
/// as above, so the failures are the same.
template <typename Enum>
auto storedEnumReader(std::optional<Enum> (*convert)(const QString&),
                      std::optional<Enum> (*convertAscii)(QLatin1String)) {
    return [convert, convertAscii](const auto& value) {
        if (const std::optional<QLatin1String> plain = plainAsciiOf(value)) {
            if (const std::optional<Enum> result = convertAscii(*plain)) {
                return *result;
            }
        }
        return storedEnumReader(convert)(value);
    };
}

/// Upper-case 36-character text.
QString uuidText(const QUuid& id);
/// "YYYY-MM-DDTHH:MM:SSZ" in UTC, the fraction dropped. Throws RuleCodedError
/// "invalid_date_time" for an invalid date-time or one outside the years 1 to 9999 in UTC.
QString dateTimeText(const QDateTime& dateTime);

/// The same texts as ASCII in a buffer of the caller's, for writers that copy them at once.
struct UuidChars {
    char text[36];
    QLatin1String view() const { return QLatin1String(text, sizeof text); }
};
UuidChars uuidChars(const QUuid& id);
struct DateTimeChars {
    char text[20];
    QLatin1String view() const { return QLatin1String(text, sizeof text); }
};
DateTimeChars dateTimeChars(const QDateTime& dateTime);

/// A date-time with its fraction of a second dropped, in UTC: what the rules file keeps.
QDateTime wholeSeconds(const QDateTime& dateTime);

/// The members of one JSON object (a QJsonValue's or a ParsedJson's), read with the key path
/// kept on failure. A member that is missing or null is absent.
template <typename Json> class BasicJsonObjectReader final {
public:
    using Object = decltype(objectFromJson(std::declval<const Json&>()));

    /// Throws RuleDecodingError when `value` is not an object.
    explicit BasicJsonObjectReader(const Json& value)
        : m_object(objectFromJson(value)) {}

    bool has(const QString& key) const { return optional(key).has_value(); }

    /// Throws RuleDecodingError naming `key` when it is absent.
    Json required(const QString& key) const {
        Json member = m_object.value(key);
        if (member.isUndefined()) {
            throw RuleDecodingError(key, QStringLiteral("missing"));
        }
        if (member.isNull()) {
            throw RuleDecodingError(key, QStringLiteral("expected a value, found null"));
        }
        return member;
    }

    std::optional<Json> optional(const QString& key) const {
        Json member = m_object.value(key);
        if (member.isUndefined() || member.isNull()) {
            return std::nullopt;
        }
        return member;
    }

    /// Reads a required member with `read` (a function of the member's value).
    template <typename Read> auto read(const QString& key, Read&& read) const -> decltype(read(Json())) {
        const Json member = required(key);
        return readAtKey(key, [&] { return read(member); });
    }

    /// Reads a member that may be absent or null.
    template <typename Read>
    auto readOptional(const QString& key, Read&& read) const -> std::optional<decltype(read(Json()))> {
        const std::optional<Json> member = optional(key);
        if (!member) {
            return std::nullopt;
        }
        return readAtKey(key, [&] { return read(*member); });
    }

    const Object& object() const noexcept { return m_object; }

private:
    Object m_object;
};

using JsonObjectReader = BasicJsonObjectReader<QJsonValue>;

} // namespace mivo
