#pragma once

#include "actions/system/system_action_support.h"

#include <functional>

namespace mivo {

class SystemControl;

/// Why the session was not asked to lock.
class LockScreenActionError final : public SystemActionError {
public:
    enum class Case { eventSourceUnavailable, eventCreationFailed, shortcutSendFailed };
    LockScreenActionError(Case kind, RuleLoggerDetails details);
    Case kind() const noexcept { return m_kind; }

private:
    Case m_kind;
};

/// ActionKeys::systemLockScreen: asks the system to lock the user's session and reports the
/// request as sent; whether the session locks is not waited for.
class LockScreenActionHandler final : public RuleActionHandler {
public:
    /// Sends the request and answers the details of the attempt; throws LockScreenActionError.
    using SendShortcut = std::function<QCoro::Task<RuleLoggerDetails>()>;

    explicit LockScreenActionHandler(SendShortcut sendShortcut)
        : m_sendShortcut(std::move(sendShortcut)) {}

    RuleComponentKey componentKey() const override;
    QCoro::Task<RuleActionExecutionResult> execute(RuleActionContext context) const override;

    /// The details every run starts from; `mechanism` names the system's request.
    static RuleLoggerDetails baseDetails(const QString& mechanism);
    /// The production request: the system's session lock.
    static SendShortcut sendLockScreenRequest(SystemControl& system);

private:
    SendShortcut m_sendShortcut;
};

} // namespace mivo
