#pragma once

#include "engine/status/rule_execution_status.h"
#include "ui/logs/rule_execution_status_presentation.h"

#include <QUuid>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mivo {

class AnalyticsTracker;
class RuleExecutionStatusStore;

/// What the inspection status bar shows of the inspected run.
struct RuleFlowEditorInspectionStatus {
    /// None for the idle line, when no run of the inspection can be shown.
    std::optional<QUuid> executionID;
    RuleExecutionStatusPresentation presentation;
    /// Only for a run that succeeded.
    std::optional<qint64> durationMilliseconds;
    /// The run is live; the bar offers to stop it.
    bool isRunning = false;
};

// The editor's decisions about inspect mode, apart from any widget: whether the entry or the
// status bar shows and with what, and what entering, leaving and stopping do and report.
// Main thread.

/// The status bar's content: none while the rule is invalid or not the inspected one; the idle
/// line while the inspection has no run, or its run is neither live nor the rule's last.
std::optional<RuleFlowEditorInspectionStatus> ruleFlowInspectionStatus(const QUuid& ruleID, bool isEnabled,
                                                                       bool isValid,
                                                                       const RuleExecutionStatusStore& store);
/// A completed run's duration, shown only when it succeeded.
std::optional<qint64> inspectionDurationMilliseconds(const RuleExecutionStatus& status);

/// Reports the click and inspects the rule's current or last run (or none).
void enterRuleInspectMode(const QUuid& ruleID, RuleExecutionStatusStore& store, AnalyticsTracker& analytics);
/// Reports the click and ends the inspection.
void exitRuleInspectMode(const QUuid& ruleID, const RuleFlowEditorInspectionStatus& shown,
                         RuleExecutionStatusStore& store, AnalyticsTracker& analytics);
/// Reports the click and asks the run to stop; nothing without a shown run.
void stopInspectedExecution(const QUuid& ruleID, const RuleFlowEditorInspectionStatus& shown,
                            AnalyticsTracker& analytics,
                            const std::function<QCoro::Task<void>(QUuid)>& cancel);

/// A colour with `amount` added to each channel, clamped: the stop link's hover look.
QColor brightenedColor(const QColor& colour, qreal amount);

} // namespace mivo
