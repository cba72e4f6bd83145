#pragma once

#include "model/definitions/rule_component_definition.h"
#include "model/variables/rule_variable_reference.h"

#include <QString>
#include <optional>

namespace mivo {

struct RuleVariableDefinition;

/// What the user is asked to do about a component that is not available.
enum class RuleComponentUnavailableDetail { replaceOrRemove, updateOrReplace };

/// The texts shown in place of a component (or a condition's variable) that cannot be used.
struct RuleComponentUnavailablePresentation {
    /// A short status label.
    QString status;
    /// The component's localised title; absent for an unknown component.
    std::optional<QString> title;
    /// The line shown in place of the instance's sentence.
    QString previewText;
    /// The message of the validation issue.
    QString validationMessage;
    RuleComponentUnavailableDetail detail = RuleComponentUnavailableDetail::replaceOrRemove;
    /// Why the platform cannot offer it, in one sentence, where that is known.
    std::optional<QString> reason;

    friend bool operator==(const RuleComponentUnavailablePresentation&,
                           const RuleComponentUnavailablePresentation&) = default;
};

/// How a stored instance relates to the catalogue. Every state but `unknown` carries the
/// definition it was derived from.
struct RuleComponentSupportState {
    enum class Case { supported, unsupported, deprecated, unknown };

    Case state = Case::unknown;
    std::optional<RuleComponentDefinition> definition;

    static RuleComponentSupportState supported(RuleComponentDefinition definition) {
        return {Case::supported, std::move(definition)};
    }
    static RuleComponentSupportState unsupported(RuleComponentDefinition definition) {
        return {Case::unsupported, std::move(definition)};
    }
    static RuleComponentSupportState deprecated(RuleComponentDefinition definition) {
        return {Case::deprecated, std::move(definition)};
    }
    static RuleComponentSupportState unknown() { return {Case::unknown, std::nullopt}; }

    /// The state of `instance` when a component of `wantedKind` is expected there: unknown
    /// when no definition holds its key or the definition is of another kind, otherwise the
    /// definition's availability.
    static RuleComponentSupportState of(RuleComponentKind wantedKind,
                                        const RuleComponentDefinitionsByKey& definitions,
                                        const RuleComponentInstance& instance);

    /// The texts for an unavailable component; none for `supported`. `kind` is the kind the
    /// state was looked up for.
    std::optional<RuleComponentUnavailablePresentation> unavailablePresentation(RuleComponentKind kind) const;
    /// Its `validationMessage` alone, without making the other texts.
    std::optional<QString> unavailableValidationMessage(RuleComponentKind kind) const;

    friend bool operator==(const RuleComponentSupportState&, const RuleComponentSupportState&) = default;
};

/// The localised title of a component: "component." + key + ".title", the English title as
/// default.
QString localizedComponentTitle(const RuleComponentDefinition& definition);

/// The texts for a condition whose variable cannot be found. `definition` is the variable's
/// definition where the catalogue has one (its localised title names the variable), else
/// null (the reference's key names it).
RuleComponentUnavailablePresentation
unavailableVariablePresentation(const RuleVariableReference& reference,
                                const RuleVariableDefinition* definition);

} // namespace mivo
