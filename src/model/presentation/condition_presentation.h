#pragma once

#include "model/definitions/rule_component_support_state.h"
#include "model/document/rule_component_instance.h"
#include "model/presentation/rule_available_variable.h"
#include "model/presentation/rule_component_description.h"
#include "model/presentation/rule_variable_scope.h"
#include "model/schema/rule_value_schema.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <optional>
#include <utility>
#include <variant>

namespace mivo {

class RuleComponentCatalog;

/// A condition that can be shown as a sentence: its descriptor, the variable it compares and,
/// for a trigger output of a node with several triggers, the note on when it has a value.
struct RuleConditionResolvedPresentation {
    RuleComponentPresentationDescriptor descriptor;
    RuleAvailableVariable variable;
    std::optional<QString> availabilityHelp;

    friend bool operator==(const RuleConditionResolvedPresentation&,
                           const RuleConditionResolvedPresentation&) = default;
};

/// How a condition instance is shown: as a sentence, or as the texts of an unavailable
/// component (its condition unreadable, or its variable gone from the rule).
struct RuleConditionPresentationState {
    std::variant<RuleConditionResolvedPresentation, RuleComponentUnavailablePresentation> content;

    const RuleConditionResolvedPresentation* configured() const {
        return std::get_if<RuleConditionResolvedPresentation>(&content);
    }
    const RuleComponentUnavailablePresentation* unavailable() const {
        return std::get_if<RuleComponentUnavailablePresentation>(&content);
    }

    /// Finds the variable of a condition instance: a common variable in the catalogue, or a
    /// trigger or action output visible at the instance's condition node under `root`. `now`
    /// dates the default operand of date and time variables.
    static RuleConditionPresentationState resolve(const RuleComponentInstance& instance, const RuleNode* root,
                                                  const RuleComponentCatalog& catalog, const QDateTime& now);
    /// The same against given variables, whatever the variable's source.
    static RuleConditionPresentationState resolveInScope(const RuleComponentInstance& instance,
                                                         const RuleVariableScope& scope,
                                                         const QDateTime& now);

    friend bool operator==(const RuleConditionPresentationState&,
                           const RuleConditionPresentationState&) = default;
};

/// The sentence of a condition instance on `variable`; `subject` stands in for the variable's
/// subject words when given (the wait-until action offers the variable there). None when the
/// variable's template does not give a sentence.
std::optional<RuleComponentPresentationDescriptor>
conditionDescriptor(const RuleComponentInstance& instance, const RuleScopedVariable& variable,
                    const std::optional<RuleComponentDescriptionSegment>& subject, const QDateTime& now);

/// The "operator" menu (the schema's operators with their phrases) and the "operand" value of
/// a condition on a variable.
std::pair<RuleParameterDefinition, RuleParameterDefinition>
operatorAndOperandParameters(const QString& variableKey, const RuleValueSchema& schema,
                             std::optional<RuleValueOperator> comparisonOperator,
                             const std::optional<QString>& operandTitle, const QDateTime& now);

/// The segments of a condition template ("{subject} {source} {prefix} {operator} {operand}");
/// none for a template that does not parse, names another placeholder, or lacks a parameter it
/// needs, and for an empty result.
std::optional<QList<RuleComponentDescriptionSegment>>
conditionSentenceSegments(const QString& sentenceTemplate, const QString& subjectText,
                          const std::optional<RuleComponentDescriptionSegment>& subject,
                          const std::optional<QString>& sourceText, bool hasPrefix, bool hasOperand,
                          const QList<RuleParameterDefinition>& parameters);

/// The placeholder names a condition's sentence template may use: "subject", "source",
/// "prefix", "operator", "operand". A template with any other name gives no sentence.
const QSet<QString>& conditionTemplatePlaceholders();

/// What kind of value the operand of a condition on `schema` is ("Number", "Date and Time",
/// "Regular Expression" for `matchesRegex` on any schema), localised.
QString operandKindTitle(std::optional<RuleValueOperator> comparisonOperator, const RuleValueSchema& schema);

/// Whether the sentence puts "is" before the operator phrase ("is less than", "is true"); never
/// for (in)equality, whose phrases on dates and times already read "is" / "is not".
bool needsConditionPrefix(const RuleValueSchema& schema, RuleValueOperator comparisonOperator);

/// The texts of a condition instance that holds no readable condition (its values name no
/// variable, another variable than its key, or an unknown operator).
RuleComponentUnavailablePresentation unreadableConditionPresentation();

} // namespace mivo
