#pragma once

#include "model/document/rule_component_value.h"
#include "model/document/rule_value_type.h"
#include "model/schema/rule_value_schema.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>

namespace mivo {

/// A recipe for a default value that depends on the current date and time (a schedule's
/// date, time and day lists). Used only where a parameter has no fixed default, and only when
/// a new instance is made: it has no stored form.
struct RuleParameterDefaultValueFactory {
    enum class Case { dateOffset, timeOffset, currentWeekdayList, currentDayList, currentMonthDayList };

    Case kind = Case::dateOffset;
    /// For the two offset cases; ignored otherwise.
    double seconds = 0;

    /// A `date`: now plus `seconds`, in whole seconds.
    static RuleParameterDefaultValueFactory dateOffset(double seconds) { return {Case::dateOffset, seconds}; }
    /// A `string` "HH:MM:SS": the local time of day of now plus `seconds`.
    static RuleParameterDefaultValueFactory timeOffset(double seconds) { return {Case::timeOffset, seconds}; }
    /// A `string`: today's weekday number, 1 (Sunday) to 7.
    static RuleParameterDefaultValueFactory currentWeekdayList() { return {Case::currentWeekdayList, 0}; }
    /// A `string`: today's day of the month.
    static RuleParameterDefaultValueFactory currentDayList() { return {Case::currentDayList, 0}; }
    /// A `string` "month-day" of today, without leading zeros.
    static RuleParameterDefaultValueFactory currentMonthDayList() { return {Case::currentMonthDayList, 0}; }

    /// Same case and, for the offsets, numerically equal seconds.
    friend bool operator==(const RuleParameterDefaultValueFactory& left,
                           const RuleParameterDefaultValueFactory& right);
};

/// One parameter of a component: the key of its value in an instance's configuration, how
/// that value is typed and edited, when it is required and what it defaults to.
///
/// An aggregate, so definitions read as data:
///     RuleParameterDefinition{.id = u"durationUnit"_s, .title = u"Unit"_s,
///                             .valueType = RuleValueType::string,
///                             .schema = RuleValueSchema::durationUnit(), .isRequired = true}
/// `valueType` must be the schema's value type; `definedParameter` in the catalogue's
/// conventions fills it from the schema.
struct RuleParameterDefinition {
    QString id;
    /// English; localised under "parameter." + id + ".title".
    QString title;
    RuleValueType valueType = RuleValueType::string;
    RuleValueSchema schema{RuleValueType::string};
    /// The stored flag; whether the parameter is required for given values is
    /// `isParameterRequired` (which also reads `requiredWhen`).
    bool isRequired = false;
    /// The least number of items a list value is meant to hold; never negative once read.
    qint64 minimumItemCount = 1;
    /// A word the sentence shows before the configured value ("with", "excluding").
    std::optional<QString> configuredValuePrefix;
    /// The label of the control that adds one more item to a list value.
    std::optional<QString> additionalItemPlaceholder;
    /// Also required when, for every entry, the value under the entry's key is a `string`
    /// holding one of the listed texts.
    std::map<QString, QStringList> requiredWhen;
    /// A value of any type counts as configured provided it is not empty.
    bool acceptsAnyValueType = false;
    /// For a dictionary value: the member that must hold a value.
    std::optional<QString> requiredValueKey;
    /// The sibling parameter whose `string` value selects the permitted types of that member.
    std::optional<QString> requiredValueTypeParameterID;
    /// For each value of the sibling parameter, the permitted types of the member.
    std::map<QString, QList<RuleValueType>> requiredValueTypes;
    std::optional<RuleComponentValue> defaultValue;
    /// Used only where `defaultValue` is absent. Never written; absent after reading.
    std::optional<RuleParameterDefaultValueFactory> defaultValueFactory;

    /// Every member but `defaultValueFactory`; absent optionals are left out.
    QJsonObject toJson() const;
    /// Requires "id", "title" and "valueType"; a missing "schema" is the schema of the value
    /// type alone, a negative "minimumItemCount" becomes 0. Throws RuleDecodingError for a
    /// missing required member, a member of the wrong kind or an unknown raw value.
    static RuleParameterDefinition fromJson(const QJsonValue& json);

    friend bool operator==(const RuleParameterDefinition&, const RuleParameterDefinition&) = default;
};

} // namespace mivo
