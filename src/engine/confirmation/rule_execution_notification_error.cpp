#include "engine/confirmation/rule_execution_notification_error.h"

namespace mivo {

RuleExecutionNotificationError::RuleExecutionNotificationError()
    : RuleCodedError(QStringLiteral("rule_confirmation_submission_failed"),
                     QStringLiteral("Mivo could not show the Rule confirmation notification.")) {}

} // namespace mivo
