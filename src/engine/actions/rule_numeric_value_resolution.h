#pragma once

#include "engine/actions/rule_action_variable_resolver.h"

#include <exception>

namespace mivo {

/// Why a numeric parameter gave no number. Not coded: each action maps it to its own error.
class RuleNumericValueResolutionError final : public std::exception {
public:
    enum class Case { unavailable, notNumeric, requiresInteger };
    explicit RuleNumericValueResolutionError(Case kind)
        : m_kind(kind) {}
    Case kind() const noexcept { return m_kind; }
    const char* what() const noexcept override;

private:
    Case m_kind;
};

/// The number a parameter holds: a literal (a number, an integer or {"source": "number"}), or
/// the current value of a `number` variable available to the action whose permissions are
/// not refused. Uses `resolver` when given, else builds one from `context`. Throws
/// RuleNumericValueResolutionError `unavailable`.
QCoro::Task<double>
resolveNumericParameter(RuleComponentValue value, RuleActionContext context,
                        std::optional<RuleActionVariableResolver> resolver = std::nullopt);

/// The same number as a 64-bit integer; a fraction, a non-finite number or one outside the
/// range throws `requiresInteger`.
QCoro::Task<qint64> resolveNumericValue(RuleComponentValue value, RuleActionContext context,
                                        std::optional<RuleActionVariableResolver> resolver = std::nullopt);

/// `number` as an integer when it is finite, integral and within the 64-bit range.
std::optional<qint64> exactInteger(double number);

} // namespace mivo
