#pragma once

#include <QString>

namespace mivo {

/// Orders two texts by the Unicode scalars of their canonically composed forms, one by one:
/// case-sensitive ("B" before "a") and independent of the locale; canonically equivalent
/// texts compare equal. Negative, zero or positive like `strcmp`.
int ordinalCompare(const QString& left, const QString& right);

} // namespace mivo
