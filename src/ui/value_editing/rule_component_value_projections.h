#pragma once

#include "model/configurations/rule_hotkey.h"
#include "model/document/rule_application_reference.h"
#include "model/document/rule_component_value.h"
#include "model/schema/rule_value_schema.h"
#include "ui/value_editing/value_binding_helpers.h"

#include <QDateTime>
#include <QStringList>
#include <functional>
#include <optional>

namespace mivo {

using RuleValueBinding = ValueBinding<RuleComponentValue>;
/// The wall-clock time, from the injected `Clock` (a fixed time in tests).
using RuleNowFunction = std::function<QDateTime()>;

// Typed views of a binding to a stored value. Each reads the bound value when read: a value of
// another case reads as the neutral value named, and a write always stores the expected case.

/// The text of a `string`; "" otherwise. Writes the text as typed, untrimmed.
ValueBinding<QString> stringValue(const RuleValueBinding& value);
/// The flag of a `boolean`; false otherwise.
ValueBinding<bool> booleanValue(const RuleValueBinding& value);
/// The list of a `stringList`; empty otherwise.
ValueBinding<QStringList> stringListValue(const RuleValueBinding& value);
/// The reference of an `application`; a reference without fields otherwise.
ValueBinding<RuleApplicationReference> applicationValue(const RuleValueBinding& value);
/// The hotkey of a `string` holding a hotkey text with command, option or control; none
/// otherwise. Writing none stores `null`.
ValueBinding<std::optional<RuleHotkey>> hotkeyValue(const RuleValueBinding& value);
/// The entry under `field.id` of a `dictionary`, else the field's default, else `null`. A write
/// sets that entry (a written `null` stays as an entry) and keeps the others; a value that is
/// no dictionary starts from an empty one.
RuleValueBinding fieldValue(const RuleValueBinding& value, const RuleValueField& field);

/// The date of a `date` (now for any other case), to the second for `dateTimePicker` and at
/// the start of its local day for any other display; writes store a `date` reduced the same way.
ValueBinding<QDateTime> dateValue(const RuleValueBinding& value, RuleValueDisplay display,
                                  RuleNowFunction now);
/// The reduction of `dateValue`: whole seconds for `dateTimePicker`, the local day's start
/// otherwise.
QDateTime dateForDisplay(const QDateTime& date, RuleValueDisplay display);

} // namespace mivo
