#pragma once

#include "model/schema/rule_value_schema.h"

#include <QList>
#include <QString>
#include <optional>

namespace mivo {

/// The operations of the text-transform action, stored under their lower-camel-case raw
/// values ("capitalizeWords").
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

/// Every transform, in case order.
const QList<RuleTextTransform>& allRuleTextTransforms();
QString rawValue(RuleTextTransform transform);
/// Exact match of a raw value.
std::optional<RuleTextTransform> textTransformFromRawValue(const QString& text);
/// The transform's menu option: key, title and sentence title, no description.
RuleValueOption textTransformOptions(RuleTextTransform transform);

} // namespace mivo
