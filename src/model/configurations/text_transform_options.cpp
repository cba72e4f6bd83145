#include "model/configurations/text_transform_options.h"

namespace mivo {

RuleValueOption textTransformOptions(RuleTextTransform transform) {
    const auto make = [&](const char* title, const char* sentenceTitle) {
        return RuleValueOption{rawValue(transform), QString::fromLatin1(title), std::nullopt,
                               QString::fromLatin1(sentenceTitle)};
    };
    switch (transform) {
    case RuleTextTransform::trim:
        return make("Trim Whitespace", "trim whitespace");
    case RuleTextTransform::uppercase:
        return make("Uppercase", "uppercase");
    case RuleTextTransform::lowercase:
        return make("Lowercase", "lowercase");
    case RuleTextTransform::capitalizeWords:
        return make("Capitalize Words", "capitalize words");
    case RuleTextTransform::normalizeLineEndings:
        return make("Normalize Line Endings", "normalize line endings");
    case RuleTextTransform::base64Encode:
        return make("Base64 Encode", "Base64 encode");
    case RuleTextTransform::base64Decode:
        return make("Base64 Decode", "Base64 decode");
    case RuleTextTransform::urlEncode:
        return make("URL Encode", "URL encode");
    case RuleTextTransform::urlDecode:
        return make("URL Decode", "URL decode");
    }
    Q_UNREACHABLE();
}

} // namespace mivo
