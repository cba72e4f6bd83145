#pragma once

#include "model/schema/schedule_value_texts.h"

#include <QString>

namespace mivo {

/// The stored text after a click on the cell of `number`: a chosen number is removed unless it
/// is the only one (only "Clear" empties a set); any other is added. The text is always
/// rewritten in canonical form, so unreadable items go and numbers outside the cells' range
/// stay in place.
QString toggledIntegerSetText(const QString& stored, qint64 number);

/// The same rule for yearly dates ("3-1,12-25").
QString toggledMonthDayListText(const QString& stored, const RuleMonthDay& monthDay);

/// Whether a stored yearly list holds `monthDay`.
bool monthDayListContains(const QString& stored, const RuleMonthDay& monthDay);

} // namespace mivo
