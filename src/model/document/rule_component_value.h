#pragma once

#include "model/document/flat_map.h"
#include "model/document/rule_application_reference.h"
#include "model/document/rule_value_type.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace mivo {

class JsonRef;

/// One configured value: the settings of triggers, conditions and actions, parameter defaults,
/// condition operands and the values the runtime compares. A plain value, immutable once made:
/// copies share an application, array or dictionary payload, so the many copies of a rule
/// that the store, the runtime and the trigger index keep cost little.
///
/// Values are built only through the factories, which keep two promises that everything
/// downstream relies on: a `number` is finite (a non-finite double cannot be stored in the
/// rules file), and nesting stays within kRuleMaximumValueLevels. Both throw RuleCodedError
/// when broken.
class RuleComponentValue final {
public:
    /// The tag as written in JSON; unlike RuleValueType it has `null`.
    enum class ValueType {
        application,
        array,
        boolean,
        integer,
        number,
        string,
        stringList,
        date,
        time,
        dictionary,
        null
    };

    using Array = std::vector<RuleComponentValue>;
    /// Entries in key order (QString's order: by UTF-16 unit).
    using Dictionary = FlatMap<QString, RuleComponentValue>;

    /// The null value.
    RuleComponentValue() = default;

    static RuleComponentValue application(RuleApplicationReference reference);
    /// Throws RuleCodedError "value_too_deep" beyond kRuleMaximumValueLevels.
    static RuleComponentValue array(Array elements);
    static RuleComponentValue boolean(bool value);
    static RuleComponentValue integer(qint64 value);
    /// Throws RuleCodedError "non_finite_number" for an infinite or not-a-number double.
    static RuleComponentValue number(double value);
    static RuleComponentValue string(QString text);
    static RuleComponentValue stringList(QStringList texts);
    /// Instants are kept in UTC, with milliseconds.
    static RuleComponentValue date(const QDateTime& instant);
    /// An instant of which consumers use the time of day in the current time zone.
    static RuleComponentValue time(const QDateTime& instant);
    /// Throws RuleCodedError "value_too_deep" beyond kRuleMaximumValueLevels.
    static RuleComponentValue dictionary(Dictionary entries);
    static RuleComponentValue null() { return {}; }

    ValueType type() const noexcept { return static_cast<ValueType>(m_payload.index()); }
    bool isNull() const noexcept { return type() == ValueType::null; }
    /// The JSON tag name of the case ("null" for null).
    QString typeName() const;
    static QString typeName(ValueType type);
    /// 1 for a scalar, one more than the deepest element for an array or a dictionary.
    int depth() const noexcept { return m_depth; }

    // The payload of the case, or nullptr for another case.
    const RuleApplicationReference* asApplication() const;
    const Array* asArray() const;
    const bool* asBoolean() const;
    const qint64* asInteger() const;
    const double* asNumber() const;
    const QString* asString() const;
    const QStringList* asStringList() const;
    const QDateTime* asDate() const;
    const QDateTime* asTime() const;
    const Dictionary* asDictionary() const;

    /// Whether the case fits a declared type: integers and numbers fit both `integer` and
    /// `number`, every other case only its own name, null nothing.
    bool matches(RuleValueType declared) const;

    /// An integer or number, taken as a double, that is whole and within the 64-bit range;
    /// otherwise absent. An integer beyond 2^53 goes through its nearest double first.
    std::optional<qint64> integerValue() const;

    /// Blank texts and lists of blank texts, empty arrays and dictionaries, unspecified
    /// applications and null; booleans, numbers and instants never.
    bool isEmptyValue() const;

    /// {"type": tag, "value": payload}; null has "type" alone. Throws RuleCodedError for an
    /// instant that cannot be written.
    QJsonObject toJson() const;
    /// The tag decides the case. Throws RuleDecodingError for a missing or unknown tag, a
    /// missing or malformed payload, or nesting beyond kRuleMaximumValueLevels.
    static RuleComponentValue fromJson(const QJsonValue& json);
    static RuleComponentValue fromJson(const JsonRef& json);

    /// Different cases are never equal (integer 1 is not number 1.0, a date is not a time).
    friend bool operator==(const RuleComponentValue& left, const RuleComponentValue& right);

private:
    using Payload = std::variant<std::shared_ptr<const RuleApplicationReference>,
                                 std::shared_ptr<const Array>, bool, qint64, double, QString, QStringList,
                                 QDateTime, QDateTime, std::shared_ptr<const Dictionary>, std::monostate>;

    template <ValueType Case, typename... Args> static RuleComponentValue make(Args&&... args) {
        RuleComponentValue value;
        value.m_payload.template emplace<static_cast<std::size_t>(Case)>(std::forward<Args>(args)...);
        return value;
    }

    template <typename Json> static RuleComponentValue decode(const Json& json, int level);

    Payload m_payload{std::in_place_index<static_cast<std::size_t>(ValueType::null)>};
    int m_depth = 1;
};

} // namespace mivo
