#pragma once

#include "model/configurations/text_transform_options.h"

#include <QString>
#include <optional>

namespace mivo {

/// Why a transform gave no text: the text does not decode (Base64, percent-encoding, or bytes
/// that are not UTF-8), or does not encode (a string with an unpaired surrogate). The
/// text-transform action turns it into its own coded error.
enum class RuleTextTransformError { invalidEncodedText };

/// The text, or the error. Exactly one is present.
struct RuleTextTransformResult {
    std::optional<QString> text;
    std::optional<RuleTextTransformError> error;
};

/// Applies one transform. Case mappings follow the Unicode defaults, whatever the user's
/// language; Base64 is the standard alphabet with padding and is read strictly (no white
/// space, whole groups of four); URL encoding keeps the letters, digits and "-._~!$'()*,;:@/"
/// and percent-encodes everything else, "&", "+", "=" and "?" included; URL decoding leaves
/// "+" as it is. Only the two decoders and `urlEncode` can fail.
RuleTextTransformResult applyTextTransform(const QString& text, RuleTextTransform transform);

} // namespace mivo
