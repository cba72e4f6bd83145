#pragma once

#include "model/document/rule_component_value.h"

#include <QString>
#include <ostream>
#include <string>

namespace mivo::test {

/// A component value written as JSON, for tables of cases: objects are dictionaries, arrays
/// arrays, texts strings, whole numbers integers, numbers with a fraction numbers, null null.
/// {"$number": n} is the number n (a whole number of kind number), {"$app": {"name",
/// "bundleIdentifier", "path"}} an application. Malformed JSON fails the test run.
RuleComponentValue value(const char* json);

/// The compact JSON of a value in the same notation, for failure messages and expectations.
std::string text(const RuleComponentValue& value);

} // namespace mivo::test

namespace mivo {
/// Lets failure messages show values as JSON.
void PrintTo(const RuleComponentValue& value, std::ostream* out);
} // namespace mivo
