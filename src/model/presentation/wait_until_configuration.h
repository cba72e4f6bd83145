#pragma once

#include "model/conditions/rule_condition_expression.h"
#include "model/definitions/rule_parameter_definition.h"
#include "model/document/rule_component_instance.h"
#include "model/document/rule_component_value.h"
#include "model/presentation/rule_component_description.h"

#include <QDateTime>
#include <optional>

namespace mivo {

class Clock;
class RuleComponentCatalog;
struct RuleAvailableVariable;

/// The settings of the wait-until action: a condition on a common variable, stored flat among
/// the action's values, and how long to wait at most ("timeoutDuration" in "timeoutUnit").
struct RuleWaitUntilConfiguration {
    enum class TimeoutUnit { seconds, minutes };

    RuleConditionExpression expression;
    /// The stored count as a whole number; 0 when it is not one. The catalogue's range (1 to
    /// 86400) is the callers' to check.
    qint64 timeoutDuration = 0;
    /// "timeoutDuration" exactly as stored.
    RuleComponentValue timeoutValue;
    TimeoutUnit timeoutUnit = TimeoutUnit::minutes;

    friend bool operator==(const RuleWaitUntilConfiguration&, const RuleWaitUntilConfiguration&) = default;

    /// None unless the values hold a readable condition on a common variable, a
    /// "timeoutDuration" of any kind and a "timeoutUnit" of exactly "seconds" or "minutes".
    static std::optional<RuleWaitUntilConfiguration> decode(const RuleComponentValue::Dictionary& values);
    /// The validators' entry; the same as `decode`.
    static std::optional<RuleWaitUntilConfiguration>
    fromConfigurationValues(const RuleComponentValue::Dictionary& values) {
        return decode(values);
    }

    /// Points the action at `variable`: its schema's first operator (`equals` when it lists
    /// none) and, for operators that compare with something, the schema's default operand at
    /// the clock's now. The time-out keys stay as they were; every other key is replaced, and the
    /// values keep no producer ids.
    static void selectVariable(const RuleAvailableVariable& variable, RuleComponentValue::Dictionary& values,
                               const Clock& clock);

    /// The "variableKey" parameter through which the action's sentence offers the waitable
    /// common variables, titled in the current language.
    static RuleParameterDefinition variableParameter();

    /// The action's sentence: "Wait until", the condition with the variable as a choosable
    /// parameter in place of its subject, "for up to", the time-out count and unit. What cannot
    /// be read is shown as the variable parameter alone. `now` dates default operands.
    static RuleComponentPresentationDescriptor descriptionSegments(const RuleComponentInstance& instance,
                                                                   const RuleComponentCatalog& catalog,
                                                                   const QDateTime& now);
};

QString timeoutUnitRawValue(RuleWaitUntilConfiguration::TimeoutUnit unit);
std::optional<RuleWaitUntilConfiguration::TimeoutUnit> timeoutUnitFromRawValue(const QString& raw);

size_t qHash(RuleWaitUntilConfiguration::TimeoutUnit unit, size_t seed = 0) noexcept;

} // namespace mivo
