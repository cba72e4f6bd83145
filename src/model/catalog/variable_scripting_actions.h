#pragma once

#include "model/configurations/rule_raw_values.h"
#include "model/schema/rule_value_schema.h"

#include <vector>

namespace mivo {

/// The kinds of value a custom variable holds, stored under "type" by raw value.
enum class SetCustomVariableRuntimeConfiguration { text, number, boolean, date, time, application, image };

template <> struct RuleRawValues<SetCustomVariableRuntimeConfiguration> {
    static constexpr std::pair<SetCustomVariableRuntimeConfiguration, const char*> cases[] = {
        {SetCustomVariableRuntimeConfiguration::text, "text"},
        {SetCustomVariableRuntimeConfiguration::number, "number"},
        {SetCustomVariableRuntimeConfiguration::boolean, "boolean"},
        {SetCustomVariableRuntimeConfiguration::date, "date"},
        {SetCustomVariableRuntimeConfiguration::time, "time"},
        {SetCustomVariableRuntimeConfiguration::application, "application"},
        {SetCustomVariableRuntimeConfiguration::image, "image"},
    };
};

/// One menu option per kind, in the given order: the raw value as key, capitalised as title,
/// the raw value again as sentence title.
QList<RuleValueOption>
setCustomVariableOptions(const std::vector<SetCustomVariableRuntimeConfiguration>& kinds);

} // namespace mivo
