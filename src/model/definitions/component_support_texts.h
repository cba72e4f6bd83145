#pragma once

#include "model/definitions/rule_component_kind.h"
#include "model/variables/rule_variable_reference.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace mivo {

struct RuleValueSchema;

// Texts shown for components that this version no longer supports, has deprecated or does
// not know, and a few texts of the same family. Each is looked up in "RuleCopy" with its
// English default; {kind} is the English kind word ("trigger", "condition", "action") and is
// not translated; {title} is the component's localised title, looked up by the caller.

QString unsupportedStatusText(RuleComponentKind kind);
QString unsupportedPreviewText(RuleComponentKind kind, const QString& title);
QString unsupportedIncompleteText(const QString& title);
QString deprecatedStatusText(RuleComponentKind kind);
QString deprecatedPreviewText(RuleComponentKind kind, const QString& title);
/// With a title, the message for a deprecated component; without one, the request to select
/// a valid component of the kind.
QString unavailableComponentIncompleteMessage(RuleComponentKind kind, const std::optional<QString>& title);
QString unknownComponentTitle(RuleComponentKind kind);
/// "Configure this {kind}": the prompt of a component without a configured value.
QString configureComponentPrompt(RuleComponentKind kind);

/// For a variable bound to a text parameter whose values cannot be turned into text; the
/// title is set in bold.
QString unsupportedTextReferenceMessage(const QString& variableTitle);

/// For a variable of a trigger in a node with several triggers: it is empty when another
/// trigger fired. None for any source but `trigger`. Both titles in bold.
std::optional<QString> triggerVariableAvailabilityText(RuleVariableReference::Source source,
                                                       const QString& variableTitle,
                                                       const QString& producerTitle);

/// A note under a numeric parameter bound to a variable whose values may lie outside the
/// parameter's range ("volume", 0 to 100; "distance", whole numbers 1 to 100,000), read from
/// the variable's schema. None for any other parameter, or a variable within the bounds.
std::optional<QString> variableRangeInfoText(const QString& parameterID,
                                             const RuleValueSchema& variableSchema);

/// The titles of the wait-until action's three editor sections: what to watch, when to
/// continue, the timeout.
QStringList waitUntilParameterTitles();

} // namespace mivo
