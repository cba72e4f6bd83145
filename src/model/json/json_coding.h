#pragma once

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

// Readers of single JSON values; each throws RuleDecodingError with an empty path.
QJsonObject objectFromJson(const QJsonValue& value);
QJsonArray arrayFromJson(const QJsonValue& value);
QString stringFromJson(const QJsonValue& value);
bool boolFromJson(const QJsonValue& value);
/// Any JSON number.
double numberFromJson(const QJsonValue& value);
/// A whole JSON number within the signed 64-bit range, read exactly.
qint64 integerFromJson(const QJsonValue& value);
/// 36 characters, 8-4-4-4-12 hexadecimal digits in either case.
QUuid uuidFromJson(const QJsonValue& value);
/// The same form from a text, without trimming; none for anything else (braces included).
std::optional<QUuid> uuidFromText(const QString& text);
/// An ISO 8601 internet date-time ("2024-01-02T03:04:05Z"); fractional seconds and offsets
/// ("2024-01-02T03:04:05.678+02:00") are accepted. The result is in UTC, with milliseconds.
QDateTime dateTimeFromJson(const QJsonValue& value);

/// A reader of an enumeration stored as one of its strings, for JsonObjectReader::read.
template <typename Enum> auto storedEnumReader(std::optional<Enum> (*convert)(const QString&)) {
    return [convert](const QJsonValue& value) {
        const QString text = stringFromJson(value);
        if (const std::optional<Enum> result = convert(text)) {
            return *result;
        }
        throw RuleDecodingError(QString(), QStringLiteral("unknown value \"%1\"").arg(text));
    };
}

/// Upper-case 36-character text.
QString uuidText(const QUuid& id);
/// "YYYY-MM-DDTHH:MM:SSZ" in UTC, the fraction dropped. Throws RuleCodedError
/// "invalid_date_time" for an invalid date-time or one outside the years 1 to 9999 in UTC.
QString dateTimeText(const QDateTime& dateTime);

/// A date-time with its fraction of a second dropped, in UTC: what the rules file keeps.
QDateTime wholeSeconds(const QDateTime& dateTime);

/// The members of one JSON object, read with the key path kept on failure. A member that is
/// missing or null is absent.
class JsonObjectReader final {
public:
    /// Throws RuleDecodingError when `value` is not an object.
    explicit JsonObjectReader(const QJsonValue& value);

    bool has(const QString& key) const;
    /// Throws RuleDecodingError naming `key` when it is absent.
    QJsonValue required(const QString& key) const;
    std::optional<QJsonValue> optional(const QString& key) const;

    /// Reads a required member with `read` (a function of the member's QJsonValue).
    template <typename Read>
    auto read(const QString& key, Read&& read) const -> decltype(read(QJsonValue())) {
        const QJsonValue member = required(key);
        return readAtKey(key, [&] { return read(member); });
    }

    /// Reads a member that may be absent or null.
    template <typename Read>
    auto readOptional(const QString& key, Read&& read) const -> std::optional<decltype(read(QJsonValue()))> {
        const std::optional<QJsonValue> member = optional(key);
        if (!member) {
            return std::nullopt;
        }
        return readAtKey(key, [&] { return read(*member); });
    }

    const QJsonObject& object() const noexcept { return m_object; }

private:
    QJsonObject m_object;
};

} // namespace mivo
