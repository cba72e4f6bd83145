#pragma once

#include "model/document/rule_component_value.h"
#include "model/schema/rule_value_schema.h"
#include "ui/value_editing/value_binding_helpers.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace mivo {

/// The one text form of a number value: `integer` input cuts toward zero ("2" for 2.7; beyond
/// the 64-bit range the whole digits), `decimal` input gives whole numbers without a point and
/// any other number in its shortest form ("2.5"). "" for a value that is no number.
QString formatNumberValue(const RuleComponentValue& value, RuleValueNumberInput numberInput);

/// The text of a whole-number field: the digits of an `integer` ("-7"), else "".
QString integerEditingText(const RuleComponentValue& value);

/// A base-10 whole number with at most one leading sign, in the 64-bit range and accepted by the
/// schema's range; white space around it is ignored.
std::optional<qint64> parseIntegerText(const QString& text, const RuleValueSchema& schema);
/// A finite number read in the "C" locale (exponent allowed) or, where the user's locale writes
/// another decimal separator, with that separator in place of "." (no grouping); whole and in
/// the 64-bit range for `integer` input (written without a decimal separator), accepted by the
/// schema's range.
std::optional<double> parseNumberText(const QString& text, const RuleValueSchema& schema);
/// Whether `text` (not empty) is a number field's text on its way to a number: digits, with one
/// decimal separator ("." or the locale's) for decimal input, after a "-" that only a range
/// reaching below 0 (or none) allows.
bool isAcceptableNumberText(const QString& text, const RuleValueSchema& schema);
/// Whether a number field shows `text` as refused: not empty, not read by `parseNumberText`
/// and not on its way to a number either (`isAcceptableNumberText`), or digits the range
/// refuses. A refused text stays on screen as typed; it is never stored.
bool isRefusedNumberText(const QString& text, const RuleValueSchema& schema);
/// What a number field takes, said when it refuses a text: "Enter a whole number from 1 to 10.",
/// "Enter a number of at least 0." and the like.
QString numberRefusalText(const RuleValueSchema& schema);

/// The text of a string list, joined with ", ".
QString stringListText(const QStringList& list);
/// The list a typed text gives: split at ",", pieces trimmed, empty pieces dropped.
QStringList stringListFromText(const QString& text);

/// The text being typed in a whole-number field, apart from the stored value: a text that
/// parses (and passes the range) is stored at once as `integer`, any other stays on screen
/// without touching the stored value.
///
/// Only the user's typing and submitting write. A change of the stored value made elsewhere
/// (undo, another control) reaches the text through `syncFromValue` and writes nothing back.
class RuleIntegerEditingModel final {
public:
    /// Seeded with the decimal text of a stored `integer`, else "".
    RuleIntegerEditingModel(RuleValueSchema schema, ValueBinding<RuleComponentValue> value);

    const QString& text() const { return m_text; }
    /// The user typed: the text is kept and, when it parses to a number the stored value does
    /// not already hold as `integer`, that number is stored.
    void edit(const QString& text);
    /// Whether the text shown now is one the field cannot take (not empty, no whole number the
    /// range accepts).
    bool isRefused() const { return !m_text.trimmed().isEmpty() && !parseIntegerText(m_text, m_schema); }
    /// Return: a text that parses is stored and normalised ("+12" → "12"); any other gives way
    /// to the stored integer's text. Repeating it changes nothing.
    void submit();
    /// The stored value changed: the text follows it when it differs. Never writes.
    void syncFromValue();
    /// Gives the model a fresh binding (the sentence was rebuilt) and syncs.
    void rebind(ValueBinding<RuleComponentValue> value);

private:
    RuleValueSchema m_schema;
    ValueBinding<RuleComponentValue> m_value;
    /// The stored value the text last followed: the text syncs only when the value changes.
    RuleComponentValue m_lastSeen;
    QString m_text;
};

/// The text being typed in a number field. Every keystroke stays on screen: a text that parses
/// is stored as `number` (also with `integer` input), any other is shown as refused
/// (`isRefused`) and stored never; emptying the field stores the fallback or shows the stored
/// value's text again.
///
/// Only what the user typed is written: the model's own text updates only show, so a stored
/// `integer` brought back by undo stays an `integer`.
class RuleNumberEditingModel final {
public:
    RuleNumberEditingModel(RuleValueSchema schema, RuleValueNumberInput numberInput,
                           ValueBinding<RuleComponentValue> value,
                           std::optional<RuleComponentValue> emptyFallbackValue);

    const QString& text() const { return m_text; }
    /// The field's placeholder: the fallback's text when the fallback is a number, else
    /// `placeholder`.
    QString placeholder(const QString& placeholder) const;
    /// The user typed: the text is kept as typed and stored when it parses; an emptied text
    /// stores the fallback (same case) or shows the stored value's text.
    void edit(const QString& text);
    /// Whether the text shown now is one the field cannot take.
    bool isRefused() const { return isRefusedNumberText(m_text, m_schema); }
    /// Return: a text that parses is normalised (and stored when the stored value does not
    /// already hold that number); any other gives way to the stored value's text.
    void submit();
    void syncFromValue();
    void rebind(ValueBinding<RuleComponentValue> value);

private:
    QString format(const RuleComponentValue& value) const { return formatNumberValue(value, m_numberInput); }

    RuleValueSchema m_schema;
    RuleValueNumberInput m_numberInput;
    ValueBinding<RuleComponentValue> m_value;
    std::optional<RuleComponentValue> m_emptyFallbackValue;
    RuleComponentValue m_lastSeen;
    QString m_text;
};

} // namespace mivo
