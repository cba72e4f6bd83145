#include "engine/triggers/rule_trigger_reconcile_outcome.h"

namespace mivo {

QString rawValue(RuleTriggerReconcileOutcome::Status status) {
    switch (status) {
    case RuleTriggerReconcileOutcome::Status::active:
        return QStringLiteral("active");
    case RuleTriggerReconcileOutcome::Status::inactive:
        return QStringLiteral("inactive");
    case RuleTriggerReconcileOutcome::Status::failed:
        return QStringLiteral("failed");
    }
    Q_UNREACHABLE();
}

std::optional<RuleTriggerReconcileOutcome::Status> reconcileStatusFromRawValue(const QString& text) {
    for (auto status :
         {RuleTriggerReconcileOutcome::Status::active, RuleTriggerReconcileOutcome::Status::inactive,
          RuleTriggerReconcileOutcome::Status::failed}) {
        if (text == rawValue(status)) {
            return status;
        }
    }
    return std::nullopt;
}

} // namespace mivo
