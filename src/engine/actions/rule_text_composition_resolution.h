#pragma once

#include "engine/actions/rule_action_variable_resolver.h"
#include "model/configurations/rule_text_composition.h"

#include <QList>
#include <exception>
#include <functional>
#include <optional>

namespace mivo {

/// One piece of a resolved text and where it came from.
struct RuleResolvedTextFragment {
    /// May be empty.
    QString text;
    RuleTextFragmentSource source = RuleTextFragmentSource::customText;
    /// The variable behind the text; none for typed text.
    std::optional<RuleVariableReference> variableReference;
    /// The raw type name of the value that gave the text ("integer"); "string" for typed text,
    /// the declared type's name for a variable without a value.
    QString resolvedValueType;
    friend bool operator==(const RuleResolvedTextFragment&, const RuleResolvedTextFragment&) = default;
};

/// Why a composition could not be resolved, with the index of the failing fragment (counted
/// over all fragments). Not coded: each action maps it to its own error.
class RuleTextCompositionResolutionError final : public std::exception {
public:
    enum class Case { sourceUnavailable, permissionUnavailable, valueTypeMismatch, unsupportedValueType };

    static RuleTextCompositionResolutionError sourceUnavailable(qsizetype index);
    static RuleTextCompositionResolutionError permissionUnavailable(qsizetype index,
                                                                    RuleAvailableVariable variable,
                                                                    RuleSystemPermissionState permission);
    static RuleTextCompositionResolutionError
    valueTypeMismatch(qsizetype index, RuleAvailableVariable variable, RuleComponentValue value);
    static RuleTextCompositionResolutionError
    unsupportedValueType(qsizetype index, std::optional<QString> declaredValueType,
                         std::optional<RuleComponentValue> resolvedValue);

    Case kind() const noexcept { return m_kind; }
    qsizetype index() const noexcept { return m_index; }
    /// For `permissionUnavailable` and `valueTypeMismatch`.
    const std::optional<RuleAvailableVariable>& variable() const noexcept { return m_variable; }
    /// For `permissionUnavailable`: the first unsatisfied requirement with its status.
    const std::optional<RuleSystemPermissionState>& permission() const noexcept { return m_permission; }
    /// The value read: for `valueTypeMismatch`, and for `unsupportedValueType` when one was read.
    const std::optional<RuleComponentValue>& value() const noexcept { return m_value; }
    /// For `unsupportedValueType`: the declared type's raw name.
    const std::optional<QString>& declaredValueType() const noexcept { return m_declaredValueType; }
    const char* what() const noexcept override;

private:
    RuleTextCompositionResolutionError(Case kind, qsizetype index)
        : m_kind(kind)
        , m_index(index) {}

    Case m_kind;
    qsizetype m_index;
    std::optional<RuleAvailableVariable> m_variable;
    std::optional<RuleSystemPermissionState> m_permission;
    std::optional<RuleComponentValue> m_value;
    std::optional<QString> m_declaredValueType;
};

/// The first requirement that keeps a variable from being read, or none.
using RuleUnsatisfiedPermission =
    std::function<std::optional<RuleSystemPermissionState>(const QList<RuleSystemPermissionRequirement>&)>;

/// One resolved fragment per fragment of `composition`, in order. Each distinct variable is
/// checked (in scope, produced upstream, of a type that becomes text and of `requiredValueType`
/// when given, permissions granted) and read once, at its first fragment. Uses `resolver` when
/// given, else builds one from `context`; `unsatisfiedPermission` defaults to the context's
/// permission states. Throws RuleTextCompositionResolutionError, or CancellationError when
/// the context's cancellation fires.
QCoro::Task<QList<RuleResolvedTextFragment>>
resolveTextComposition(RuleTextComposition composition, RuleActionContext context,
                       std::optional<RuleValueType> requiredValueType = std::nullopt,
                       std::optional<RuleActionVariableResolver> resolver = std::nullopt,
                       RuleUnsatisfiedPermission unsatisfiedPermission = {});

/// The fragments' texts run together.
QString joinedText(const QList<RuleResolvedTextFragment>& fragments);

} // namespace mivo
