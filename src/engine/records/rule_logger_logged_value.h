#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <map>
#include <variant>
#include <vector>

namespace mivo {

class JsonTextWriter;
class RuleComponentValue;

/// One free-form JSON value of a log entry's details. Written bare (no tag), so reading decides
/// the case from the JSON alone: a whole number within 64 bits is always an `integer`.
class RuleLoggerLoggedValue final {
public:
    enum class ValueType { string, boolean, integer, number, object, array, null };

    using Object = std::map<QString, RuleLoggerLoggedValue>;
    using Array = std::vector<RuleLoggerLoggedValue>;

    /// The null value.
    RuleLoggerLoggedValue() = default;

    static RuleLoggerLoggedValue string(QString text);
    static RuleLoggerLoggedValue boolean(bool value);
    static RuleLoggerLoggedValue integer(qint64 value);
    /// May hold a non-finite double; writing such a value fails ("json_non_finite_number").
    static RuleLoggerLoggedValue number(double value);
    static RuleLoggerLoggedValue object(Object members);
    static RuleLoggerLoggedValue array(Array elements);
    static RuleLoggerLoggedValue null() { return {}; }

    /// The plain form of a configured value. Dates are written as ISO 8601 UTC with
    /// milliseconds, times of day as "HH:mm:ss" in the current time zone; an application gives
    /// only its non-empty "appName" and "bundleID", never its path.
    static RuleLoggerLoggedValue make(const RuleComponentValue& value);
    /// The form that keeps a user's content out of the log: a text becomes a description of
    /// its lengths and character classes, a collection its element count; every other case is
    /// the plain form.
    static RuleLoggerLoggedValue redacted(const RuleComponentValue& value);
    /// The description of a text that `redacted` logs in its place.
    static RuleLoggerLoggedValue redactedText(const QString& text);

    ValueType type() const noexcept { return static_cast<ValueType>(m_payload.index()); }
    bool isNull() const noexcept { return type() == ValueType::null; }
    /// Whether this is what `redacted` logs in place of a user's text or collection: an
    /// object holding "type" and also "length" or "count".
    bool isRedactionSummary() const;

    // The payload of the case, or nullptr for another case.
    const QString* asString() const { return std::get_if<QString>(&m_payload); }
    const bool* asBoolean() const { return std::get_if<bool>(&m_payload); }
    const qint64* asInteger() const { return std::get_if<qint64>(&m_payload); }
    const double* asNumber() const { return std::get_if<double>(&m_payload); }
    const Object* asObject() const { return std::get_if<Object>(&m_payload); }
    const Array* asArray() const { return std::get_if<Array>(&m_payload); }

    QJsonValue toJson() const;
    /// Writes the text `toJson` gives through `writer`, without building it: object members in
    /// code-point order. Throws as the writer does (a non-finite number).
    void writeJson(JsonTextWriter& writer) const;
    /// Null, boolean, whole number within 64 bits (1e3 and 2.0 included) as `integer`, any
    /// other number, string, object, array, in that order. Throws RuleDecodingError "Unsupported
    /// logged value." for anything else.
    static RuleLoggerLoggedValue fromJson(const QJsonValue& json);

    /// Same case and equal payloads; numbers compare as doubles, so NaN equals nothing and the
    /// integer 1 differs from the number 1.
    friend bool operator==(const RuleLoggerLoggedValue& left, const RuleLoggerLoggedValue& right);

private:
    using Payload = std::variant<QString, bool, qint64, double, Object, Array, std::monostate>;

    template <typename Case> static RuleLoggerLoggedValue holding(Case payload);

    Payload m_payload{std::in_place_type<std::monostate>};
};

/// A details map: what a producer recorded about an item, a reason or an error.
using RuleLoggerDetails = RuleLoggerLoggedValue::Object;

QJsonObject ruleLoggerDetailsToJson(const RuleLoggerDetails& details);
/// Writes `details` as the object ruleLoggerDetailsToJson gives, members in code-point order.
void writeRuleLoggerDetails(JsonTextWriter& writer, const RuleLoggerDetails& details);
/// Throws RuleDecodingError when `json` is not an object or holds an unsupported value.
RuleLoggerDetails ruleLoggerDetailsFromJson(const QJsonValue& json);

/// Adds "<api>: <detail>" as a new line of the "apiLog" text in `details`; an "apiLog" that is
/// not a text is replaced.
void appendAPILogLine(const QString& api, const QString& detail, RuleLoggerDetails& details);

} // namespace mivo
