#pragma once

#include "model/document/rule_application_reference.h"
#include "model/schema/rule_value_schema.h"
#include "ui/controls/rule_inline_enum_picker.h"
#include "ui/value_editing/rule_component_value_projections.h"

#include <QList>
#include <QString>
#include <optional>

namespace mivo {

// What the value adapters show and write, apart from their widgets. Every function reads the
// binding afresh: nothing is kept between updates.

/// The picker identifier of the application adapter's own picker.
inline const QString kApplicationAdapterPickerID = QStringLiteral("variable.application");

/// The chosen application: a specified reference, else none. Writing none stores an
/// `application` without fields, never `null`.
ValueBinding<std::optional<RuleApplicationReference>> applicationSelection(const RuleValueBinding& value);
/// "value.application" without a selection, else the reference's display name.
QString applicationSelectionTitle(const std::optional<RuleApplicationReference>& selection);

/// "on" when the stored flag is true, else "off"; writing "on" stores true, anything else false.
ValueBinding<QString> booleanMenuSelection(const RuleValueBinding& value);
/// "Off" and "On", as they stand.
QList<RuleValueMenuOption> booleanMenuOptions();
/// The text of "value.on" or "value.off" for the current flag.
QString booleanMenuTitle(const RuleValueBinding& value);

/// The sentence title of the first option whose key is `key` (compared exactly), or none.
std::optional<QString> optionSentenceTitle(const RuleValueSchema& schema, const QString& key);
/// One entry per option, in schema order, titled by "option." + key + ".title".
QList<RuleValueMenuOption> optionMenuOptions(const RuleValueSchema& schema);
/// The option menu's title: the sentence title of the stored key, else "value.value".
QString enumStringTitle(const RuleValueSchema& schema, const RuleValueBinding& value);

/// "HH:MM:SS" of a stored `time` in the local time zone; "" otherwise. Writing reads the text
/// with hours up to 23 (unreadable parts 0) and stores that time on the stored time's day (or
/// today's), to the second.
ValueBinding<QString> timeText(const RuleValueBinding& value, RuleNowFunction now);

/// What a dictionary without fields shows: "value.structured".
QString structuredValueText();
/// The label of a field in a block layout: "field." + id + ".title".
QString fieldLabel(const RuleValueField& field);

} // namespace mivo
