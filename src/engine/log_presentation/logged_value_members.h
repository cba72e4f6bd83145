#pragma once

#include "engine/records/rule_logger_logged_value.h"

#include <optional>

namespace mivo {

/// The text under `key` in a logged object's members; none when the key is missing or holds
/// another case.
inline std::optional<QString> textMember(const RuleLoggerLoggedValue::Object& members, const QString& key) {
    const auto found = members.find(key);
    if (found == members.end() || !found->second.asString()) {
        return std::nullopt;
    }
    return *found->second.asString();
}

} // namespace mivo
