#pragma once

#include "model/document/rule_component_value.h"

namespace mivo {

/// What a new show-text-or-image action shows: {"type": "text", "payload": one empty
/// custom-text fragment}. Built once.
const RuleComponentValue& defaultShowContentValue();

} // namespace mivo
