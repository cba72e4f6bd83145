#include "engine/actions/rule_text_composition_resolution.h"

#include "engine/actions/rule_action_registry.h"

#include <QHash>

namespace mivo {

using Error = RuleTextCompositionResolutionError;

RuleTextCompositionResolutionError RuleTextCompositionResolutionError::sourceUnavailable(qsizetype index) {
    return Error(Case::sourceUnavailable, index);
}

RuleTextCompositionResolutionError
RuleTextCompositionResolutionError::permissionUnavailable(qsizetype index, RuleAvailableVariable variable,
                                                          RuleSystemPermissionState permission) {
    Error error(Case::permissionUnavailable, index);
    error.m_variable = std::move(variable);
    error.m_permission = permission;
    return error;
}

RuleTextCompositionResolutionError
RuleTextCompositionResolutionError::valueTypeMismatch(qsizetype index, RuleAvailableVariable variable,
                                                      RuleComponentValue value) {
    Error error(Case::valueTypeMismatch, index);
    error.m_variable = std::move(variable);
    error.m_value = std::move(value);
    return error;
}

RuleTextCompositionResolutionError
RuleTextCompositionResolutionError::unsupportedValueType(qsizetype index,
                                                         std::optional<QString> declaredValueType,
                                                         std::optional<RuleComponentValue> resolvedValue) {
    Error error(Case::unsupportedValueType, index);
    error.m_declaredValueType = std::move(declaredValueType);
    error.m_value = std::move(resolvedValue);
    return error;
}

const char* RuleTextCompositionResolutionError::what() const noexcept {
    switch (m_kind) {
    case Case::sourceUnavailable:
        return "text variable unavailable";
    case Case::permissionUnavailable:
        return "text variable needs a permission";
    case Case::valueTypeMismatch:
        return "text variable value has another type";
    case Case::unsupportedValueType:
        return "text variable type cannot become text";
    }
    return "text composition error";
}

namespace {

bool becomesText(RuleValueType type) {
    return type != RuleValueType::array && type != RuleValueType::dictionary;
}

/// Checks and reads one variable at its first fragment.
QCoro::Task<RuleResolvedTextFragment>
resolveVariable(const RuleVariableReference& reference, qsizetype index,
                const RuleActionVariableResolver* resolver, std::optional<RuleValueType> requiredValueType,
                const RuleUnsatisfiedPermission& unsatisfiedPermission) {
    if (resolver == nullptr) {
        throw Error::sourceUnavailable(index);
    }
    std::optional<RuleScopedVariable> scoped = resolver->scope().scopedVariable(reference);
    if (!scoped) {
        throw Error::sourceUnavailable(index);
    }
    if (reference.source != RuleVariableReference::Source::common &&
        resolver->producer(reference) == nullptr) {
        throw Error::sourceUnavailable(index);
    }
    const RuleAvailableVariable& variable = scoped->variable;
    const RuleValueType declared = variable.schema.valueType;
    if (!becomesText(declared) || (requiredValueType && declared != *requiredValueType)) {
        throw Error::unsupportedValueType(index, rawName(declared), std::nullopt);
    }
    if (const std::optional<RuleSystemPermissionState> blocked =
            unsatisfiedPermission(variable.requiredPermissions)) {
        throw Error::permissionUnavailable(index, variable, *blocked);
    }
    const std::optional<RuleComponentValue> value = co_await resolver->value(reference);
    if (!value) {
        co_return RuleResolvedTextFragment{
            {}, RuleTextFragmentSource::variable, reference, rawName(declared)};
    }
    if (!valueMatchesDeclaredType(*value, declared)) {
        throw Error::valueTypeMismatch(index, variable, *value);
    }
    const std::optional<QString> text = textValue(*value, variable.schema);
    if (!text) {
        throw Error::unsupportedValueType(index, rawName(declared), *value);
    }
    co_return RuleResolvedTextFragment{*text, RuleTextFragmentSource::variable, reference, value->typeName()};
}

} // namespace

QCoro::Task<QList<RuleResolvedTextFragment>>
resolveTextComposition(RuleTextComposition composition, RuleActionContext context,
                       std::optional<RuleValueType> requiredValueType,
                       std::optional<RuleActionVariableResolver> resolver,
                       RuleUnsatisfiedPermission unsatisfiedPermission) {
    const CancellationToken cancellation = context.cancellation;
    if (!unsatisfiedPermission) {
        unsatisfiedPermission = [permissions =
                                     context.permissions](const QList<RuleSystemPermissionRequirement>& list)
            -> std::optional<RuleSystemPermissionState> {
            const QList<RuleSystemPermissionState> blocking = permissions.blockingVariables(list);
            return blocking.isEmpty() ? std::nullopt : std::optional(blocking.first());
        };
    }
    if (!resolver) {
        const std::vector<RuleVariableReference> references = composition.variableReferences();
        if (!references.empty()) {
            resolver = RuleActionVariableResolver::make(
                std::move(context), QSet<RuleVariableReference>(references.begin(), references.end()));
        }
    }
    const RuleActionVariableResolver* active = resolver ? &*resolver : nullptr;

    QHash<RuleVariableReference, RuleResolvedTextFragment> resolved;
    const auto& fragments = composition.fragments;
    for (qsizetype index = 0; index < static_cast<qsizetype>(fragments.size()); ++index) {
        cancellation.throwIfCancelled();
        const RuleTextFragment& fragment = fragments[index];
        if (fragment.source != RuleTextFragmentSource::variable || !fragment.variable ||
            resolved.contains(*fragment.variable)) {
            continue;
        }
        resolved.insert(*fragment.variable,
                        co_await resolveVariable(*fragment.variable, index, active, requiredValueType,
                                                 unsatisfiedPermission));
    }

    QList<RuleResolvedTextFragment> result;
    result.reserve(static_cast<qsizetype>(fragments.size()));
    for (qsizetype index = 0; index < static_cast<qsizetype>(fragments.size()); ++index) {
        cancellation.throwIfCancelled();
        const RuleTextFragment& fragment = fragments[index];
        if (fragment.source == RuleTextFragmentSource::customText) {
            result.append({fragment.customText, RuleTextFragmentSource::customText, std::nullopt,
                           QStringLiteral("string")});
            continue;
        }
        const auto found = fragment.variable ? resolved.constFind(*fragment.variable) : resolved.constEnd();
        if (found == resolved.constEnd()) {
            throw Error::sourceUnavailable(index);
        }
        result.append(*found);
    }
    co_return result;
}

QString joinedText(const QList<RuleResolvedTextFragment>& fragments) {
    QString text;
    for (const RuleResolvedTextFragment& fragment : fragments) {
        text += fragment.text;
    }
    return text;
}

} // namespace mivo
