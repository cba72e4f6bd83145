#pragma once

#include "model/configurations/rule_raw_values.h"
#include "model/document/rule_component_value.h"
#include "model/variables/rule_variable_reference.h"

#include <QString>
#include <optional>

namespace mivo::detail {

// Reading and writing the fields of typed configurations stored as dictionary values. Every
// reader answers none for a missing key or an entry of another kind; keys are case-sensitive.

using Dictionary = RuleComponentValue::Dictionary;

/// The dictionary of a value, or nullptr for any other kind (null included).
inline const Dictionary* dictionaryOf(const RuleComponentValue& value) { return value.asDictionary(); }

const RuleComponentValue* entry(const Dictionary& dictionary, const QString& key);
/// A string entry as stored, the empty text included.
std::optional<QString> rawText(const Dictionary& dictionary, const QString& key);
/// A string entry trimmed of white space and line breaks; a blank text is none.
std::optional<QString> trimmedText(const Dictionary& dictionary, const QString& key);
/// A number entry, or an integer entry as a floating-point number.
std::optional<double> numberEntry(const Dictionary& dictionary, const QString& key);
std::optional<RuleApplicationReference> applicationEntry(const Dictionary& dictionary, const QString& key);

/// An option read as an untrimmed string compared exactly with the raw values: the case, and
/// whether the text named one; a missing or unknown text gives the fallback and false.
template <typename E>
std::pair<E, bool> readFlaggedOption(const Dictionary& dictionary, const QString& key, E fallback) {
    const std::optional<QString> text = rawText(dictionary, key);
    const std::optional<E> option = text ? fromRawValue<E>(*text) : std::nullopt;
    return {option.value_or(fallback), option.has_value()};
}

/// Adds the reference's flat keys ("variableSource", "variableKey", and the producer ids when
/// present); nothing for none.
void insertReference(Dictionary& dictionary, const std::optional<RuleVariableReference>& reference);

/// A key that is not blank, and producer ids that fit the source: both for trigger and action
/// references (a common reference may carry either).
bool referenceIsComplete(const RuleVariableReference& reference);

} // namespace mivo::detail
