#pragma once

#include "model/configurations/rule_raw_values.h"
#include "model/schema/rule_value_schema.h"

#include <QString>
#include <optional>

namespace mivo {

/// The operations of the text-transform action, stored under their lower-camel-case raw
/// values ("capitalizeWords"), not hyphenated like other options.
enum class RuleTextTransform {
    trim,
    uppercase,
    lowercase,
    capitalizeWords,
    normalizeLineEndings,
    base64Encode,
    base64Decode,
    urlEncode,
    urlDecode,
};

template <> struct RuleRawValues<RuleTextTransform> {
    static constexpr std::pair<RuleTextTransform, const char*> cases[] = {
        {RuleTextTransform::trim, "trim"},
        {RuleTextTransform::uppercase, "uppercase"},
        {RuleTextTransform::lowercase, "lowercase"},
        {RuleTextTransform::capitalizeWords, "capitalizeWords"},
        {RuleTextTransform::normalizeLineEndings, "normalizeLineEndings"},
        {RuleTextTransform::base64Encode, "base64Encode"},
        {RuleTextTransform::base64Decode, "base64Decode"},
        {RuleTextTransform::urlEncode, "urlEncode"},
        {RuleTextTransform::urlDecode, "urlDecode"},
    };
};

/// Exact match of a raw value.
inline std::optional<RuleTextTransform> textTransformFromRawValue(const QString& text) {
    return fromRawValue<RuleTextTransform>(text);
}

/// The transform's menu option: key the raw value, title and sentence title, no description.
RuleValueOption textTransformOptions(RuleTextTransform transform);

} // namespace mivo
