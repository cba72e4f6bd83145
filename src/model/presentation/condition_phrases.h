#pragma once

#include "model/schema/rule_value_schema.h"
#include "model/variables/rule_variable_reference.h"

#include <QString>
#include <optional>

namespace mivo {

// The words of condition and variable sentences ("The frontmost application is not Safari").
// Texts are looked up in "RuleCopy" with the English given here as default; a translation whose
// placeholders differ from the English is not used.

/// The English subject for a variable title: a few fixed titles have set subjects ("is
/// weekend" gives "It"); a blank title gives "The value"; any other gives "The " and the trimmed
/// title with its first character lower-cased.
QString conditionSubjectFromTitle(const QString& title);

/// The localised subject "variable." + key + ".subject" (without a key, the English alone), whose
/// English is `subject` when given, else derived from the title.
QString localizedVariableSubject(const QString& title, const std::optional<QString>& key,
                                 const std::optional<QString>& subject);

/// The default operand title of a text or number variable: the trimmed title without a leading
/// "Current "; none for other value types and blank titles.
std::optional<QString> strippingCurrentPrefix(const QString& title, const RuleValueSchema& schema);

/// "provided by the {producer} trigger" or "from {producer}", localised and filled.
QString localizedVariableSource(bool producerIsTrigger, const QString& producerTitle);

/// The phrase of a Boolean state of a variable ("charging", "a weekday"), localised under
/// "condition.boolean." + key (or "default") + ".true"/".false".
QString booleanConditionPhrase(const std::optional<QString>& variableKey, bool state);

/// The text key of an operator's phrase: the Boolean key for isTrue and isFalse, otherwise
/// "condition.operator." + raw value, + ".date-time" on a date or time schema.
QString conditionPhraseKey(RuleValueOperator op, const std::optional<QString>& variableKey,
                           const RuleValueSchema* schema);

/// The localised phrase of an operator for a variable ("does not equal", "before"); for no
/// operator "Choose a condition option".
QString localizedPhrase(std::optional<RuleValueOperator> op, const std::optional<QString>& variableKey,
                        const RuleValueSchema* schema);

/// Each space-separated word with its first character upper-cased, except later small words
/// ("a", "of", "the"...), which stay as written. Runs of spaces survive.
QString titleCased(const QString& text);

/// "Invalid Variable **{variable}** from a deleted trigger." (or action), with the catalogue's
/// title of the variable.
QString unavailableVariableInlineSummary(const RuleVariableReference& reference);

/// "Choose another variable or remove “{variable}”.", with the catalogue's title of the variable.
QString unavailableVariableIncompleteMessage(const RuleVariableReference& reference);

} // namespace mivo
