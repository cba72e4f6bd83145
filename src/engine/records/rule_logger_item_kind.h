#pragma once

#include "model/configurations/rule_raw_values.h"

namespace mivo {

/// Which part of a rule a log item is.
enum class RuleLoggerItemKind { trigger, condition, action };

template <> struct RuleRawValues<RuleLoggerItemKind> {
    static constexpr std::pair<RuleLoggerItemKind, const char*> cases[] = {
        {RuleLoggerItemKind::trigger, "trigger"},
        {RuleLoggerItemKind::condition, "condition"},
        {RuleLoggerItemKind::action, "action"},
    };
};

} // namespace mivo
