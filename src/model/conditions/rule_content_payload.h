#pragma once

#include "model/document/rule_component_value.h"

#include <optional>

namespace mivo {

/// A plain boolean, or the "boolean" entry of {"source": "boolean", "boolean": b}; none for
/// anything else, null included.
std::optional<bool> sourcedBoolean(const RuleComponentValue& value);

/// What the show-content action shows: {"type": "text" | "image", "payload": value}.
enum class RuleContentKind { text, image };

struct RuleContentPayload {
    /// None for a missing, non-text or unknown "type"; the payload is still read.
    std::optional<RuleContentKind> kind;
    std::optional<RuleComponentValue> payload;
};

/// The kind and payload of a content value, each read on its own; (none, none) for an absent
/// value or anything but a dictionary.
RuleContentPayload contentPayload(const RuleComponentValue* value);

/// {"type": "text", "payload": one empty custom-text fragment}: the show-content default.
const RuleComponentValue& defaultContent();

} // namespace mivo
