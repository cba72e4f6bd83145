#pragma once

#include "engine/actions/rule_action_handler.h"

namespace mivo {

class NotificationCenter;

/// Nothing was sent: Mivo may not post notifications, or the desktop runs no notification
/// service.
class ShowNotificationActionError final : public RuleCodedError {
public:
    static ShowNotificationActionError authorizationUnavailable();
    static ShowNotificationActionError serviceUnavailable();

private:
    using RuleCodedError::RuleCodedError;
};

/// ActionKeys::feedbackShowNotification: posts one desktop notification with a title, a message
/// and optionally a sound, and goes on once the service has taken it. Only the texts' lengths
/// are logged.
class ShowNotificationActionHandler final : public RuleActionHandler {
public:
    /// The centre must outlive the handler.
    explicit ShowNotificationActionHandler(NotificationCenter& center);

    RuleComponentKey componentKey() const override;
    QCoro::Task<RuleActionExecutionResult> execute(RuleActionContext context) const override;

private:
    NotificationCenter& m_center;
};

} // namespace mivo
