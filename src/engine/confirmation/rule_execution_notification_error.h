#pragma once

#include "platform/rule_coded_error.h"

namespace mivo {

/// The confirmation card of a run could not be shown (no screen, or the run is already
/// asking), so the run cannot ask before it starts.
class RuleExecutionNotificationError final : public RuleCodedError {
public:
    RuleExecutionNotificationError();
};

} // namespace mivo
