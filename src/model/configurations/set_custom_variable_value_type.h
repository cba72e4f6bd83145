#pragma once

#include "model/configurations/rule_raw_values.h"
#include "model/document/rule_value_type.h"
#include "model/schema/rule_value_schema.h"

#include <optional>

namespace mivo {

/// The kinds of value the set-custom-variable action can set, stored under "type" by raw value.
enum class SetCustomVariableValueType { text, number, boolean, date, time, application, image };

template <> struct RuleRawValues<SetCustomVariableValueType> {
    static constexpr std::pair<SetCustomVariableValueType, const char*> cases[] = {
        {SetCustomVariableValueType::text, "text"},
        {SetCustomVariableValueType::number, "number"},
        {SetCustomVariableValueType::boolean, "boolean"},
        {SetCustomVariableValueType::date, "date"},
        {SetCustomVariableValueType::time, "time"},
        {SetCustomVariableValueType::application, "application"},
        {SetCustomVariableValueType::image, "image"},
    };
};

/// The kind whose raw value is exactly `text` ("Text" is none).
std::optional<SetCustomVariableValueType> setCustomVariableValueTypeFromRawValue(const QString& text);

/// The menu option of a kind: key the raw value, title "Text" to "Image", sentence title the
/// title in lower case.
RuleValueOption setCustomVariableValueTypeOption(SetCustomVariableValueType type);

/// The value type of a kind stored as a plain value; none for text (a text composition) and
/// image (an image source).
std::optional<RuleValueType> setCustomVariableRuleValueType(SetCustomVariableValueType type);

} // namespace mivo
