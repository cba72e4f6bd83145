#pragma once

#include "platform/cancellation_token.h"
#include "platform/clock.h"
#include "platform/rule_coded_error.h"
#include "platform/workspace_open.h"

#include <chrono>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mivo {

/// The open request gave no answer within its limit.
class RuleWorkspaceOpenTimeout final : public RuleCodedError {
public:
    RuleWorkspaceOpenTimeout();
};

/// What ended a workspace open request: the application and the error that its answer carried,
/// or no application with a RuleWorkspaceOpenTimeout.
struct RuleWorkspaceOpenResult {
    std::optional<OpenedApplication> application;
    std::optional<RuleCodedError> error;
};

/// Turns one workspace open request with a completion callback into an awaitable call.
class RuleWorkspaceOpenWaiter final {
public:
    using Request = std::function<void(WorkspaceOpenCompletion)>;
    static constexpr Clock::Duration kTimeout = std::chrono::seconds(10);

    /// Starts `request` and waits for its answer; only the first answer counts, and one that
    /// arrives after the wait ended is ignored. The request's completion may be called on any
    /// thread. A timeout is returned (no application, RuleWorkspaceOpenTimeout), not thrown;
    /// `token` firing first throws CancellationError. Main thread.
    static QCoro::Task<RuleWorkspaceOpenResult>
    wait(Request request, Clock& clock, CancellationToken token = {}, Clock::Duration timeout = kTimeout);
};

} // namespace mivo
