#include "engine/actions/rule_numeric_value_resolution.h"

#include "model/configurations/rule_sourced_value.h"

#include <cmath>

namespace mivo {

const char* RuleNumericValueResolutionError::what() const noexcept {
    switch (m_kind) {
    case Case::unavailable:
        return "numeric value unavailable";
    case Case::notNumeric:
        return "value is not numeric";
    case Case::requiresInteger:
        return "value is not a whole number";
    }
    return "numeric value error";
}

std::optional<qint64> exactInteger(double number) {
    constexpr double kLimit = 9223372036854775808.0; // 2^63
    if (!std::isfinite(number) || number < -kLimit || number >= kLimit || std::round(number) != number) {
        return std::nullopt;
    }
    return static_cast<qint64>(number);
}

QCoro::Task<double> resolveNumericParameter(RuleComponentValue value, RuleActionContext context,
                                            std::optional<RuleActionVariableResolver> resolver) {
    using Error = RuleNumericValueResolutionError;
    if (const std::optional<double> literal = sourcedNumber(value)) {
        co_return *literal;
    }
    const std::optional<RuleVariableReference> reference = sourcedVariableReference(value);
    if (!reference) {
        throw Error(Error::Case::unavailable);
    }
    const RuleActionPermissions permissions = context.permissions;
    if (!resolver) {
        resolver = RuleActionVariableResolver::make(std::move(context), {*reference});
    }
    if (!resolver) {
        throw Error(Error::Case::unavailable);
    }
    const std::optional<RuleAvailableVariable> variable = resolver->availableVariable(*reference);
    if (!variable || variable->schema.valueType != RuleValueType::number ||
        !permissions.blockingVariables(variable->requiredPermissions).isEmpty()) {
        throw Error(Error::Case::unavailable);
    }
    const std::optional<RuleComponentValue> current = co_await resolver->value(*reference);
    if (current) {
        if (const qint64* integer = current->asInteger()) {
            co_return static_cast<double>(*integer);
        }
        if (const double* number = current->asNumber()) {
            co_return *number;
        }
    }
    throw Error(Error::Case::unavailable);
}

QCoro::Task<qint64> resolveNumericValue(RuleComponentValue value, RuleActionContext context,
                                        std::optional<RuleActionVariableResolver> resolver) {
    const double number =
        co_await resolveNumericParameter(std::move(value), std::move(context), std::move(resolver));
    const std::optional<qint64> integer = exactInteger(number);
    if (!integer) {
        throw RuleNumericValueResolutionError(RuleNumericValueResolutionError::Case::requiresInteger);
    }
    co_return *integer;
}

} // namespace mivo
