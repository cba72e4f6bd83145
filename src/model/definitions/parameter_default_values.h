#pragma once

#include "model/definitions/rule_component_definition.h"

#include <QDateTime>

namespace mivo {

// Default values of parameters. "Now" is passed in (the catalogue reads it from its Clock);
// calendars and time zones are the user's current ones, read at each call.

/// The value a factory makes at `now`.
RuleComponentValue makeDefaultValue(const RuleParameterDefaultValueFactory& factory, const QDateTime& now);

/// A stored value brought to the precision of the editor its schema names: a `time` (under a
/// `time` schema) and a `date` under a `dateTimePicker` lose the fraction of a second; any
/// other `date` (under a `date` schema) becomes the start of its local day. Everything else is
/// returned unchanged.
RuleComponentValue normalizedValue(const RuleValueSchema& schema, const RuleComponentValue& value);

/// The values completed from the definition: each declared parameter without an entry gets
/// its `defaultValue` or, with `includeFactoryDefaults`, its factory's value at `now`; then
/// every declared parameter's entry is normalised by its schema. Present entries (even null)
/// keep their values; entries of undeclared ids stay untouched.
RuleComponentValue::Dictionary applyingDefaultValues(const RuleComponentDefinition& definition,
                                                     RuleComponentValue::Dictionary values,
                                                     bool includeFactoryDefaults, const QDateTime& now);

/// The completion of values read from a rules file: only the fixed `defaultValue`s of
/// parameters without an entry are added, and nothing stored is changed. Factory defaults
/// belong to new instances (a stored one-time schedule without a date stays incomplete rather
/// than gaining a new date at every launch), and dates are not cut again, since the start of a
/// day moves with the time zone and a re-cut date would be saved shifted.
RuleComponentValue::Dictionary completingStoredValues(const RuleComponentDefinition& definition,
                                                      RuleComponentValue::Dictionary values);

} // namespace mivo
