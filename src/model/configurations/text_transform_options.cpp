#include "model/configurations/text_transform_options.h"

namespace mivo {

namespace {

struct Entry {
    RuleTextTransform transform;
    const char* key;
    const char* title;
    const char* sentenceTitle;
};

constexpr Entry kTransforms[] = {
    {RuleTextTransform::trim, "trim", "Trim Whitespace", "trim whitespace"},
    {RuleTextTransform::uppercase, "uppercase", "Uppercase", "uppercase"},
    {RuleTextTransform::lowercase, "lowercase", "Lowercase", "lowercase"},
    {RuleTextTransform::capitalizeWords, "capitalizeWords", "Capitalize Words", "capitalize words"},
    {RuleTextTransform::normalizeLineEndings, "normalizeLineEndings", "Normalize Line Endings",
     "normalize line endings"},
    {RuleTextTransform::base64Encode, "base64Encode", "Base64 Encode", "Base64 encode"},
    {RuleTextTransform::base64Decode, "base64Decode", "Base64 Decode", "Base64 decode"},
    {RuleTextTransform::urlEncode, "urlEncode", "URL Encode", "URL encode"},
    {RuleTextTransform::urlDecode, "urlDecode", "URL Decode", "URL decode"},
};

const Entry& entryOf(RuleTextTransform transform) { return kTransforms[static_cast<int>(transform)]; }

} // namespace

const QList<RuleTextTransform>& allRuleTextTransforms() {
    static const QList<RuleTextTransform> all = [] {
        QList<RuleTextTransform> list;
        for (const auto& entry : kTransforms) {
            list.append(entry.transform);
        }
        return list;
    }();
    return all;
}

QString rawValue(RuleTextTransform transform) { return QString::fromLatin1(entryOf(transform).key); }

std::optional<RuleTextTransform> textTransformFromRawValue(const QString& text) {
    for (const auto& entry : kTransforms) {
        if (text == QLatin1String(entry.key)) {
            return entry.transform;
        }
    }
    return std::nullopt;
}

RuleValueOption textTransformOptions(RuleTextTransform transform) {
    const Entry& entry = entryOf(transform);
    return {QString::fromLatin1(entry.key), QString::fromLatin1(entry.title), std::nullopt,
            QString::fromLatin1(entry.sentenceTitle)};
}

} // namespace mivo
