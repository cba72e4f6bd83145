#include "ui/editor/flow/rule_flow_inspection.h"

#include "engine/status/rule_execution_status_store.h"
#include "model/json/json_coding.h"
#include "shared/analytics_tracker.h"

namespace mivo {

namespace {

RuleExecutionStatusPresentation presentationOf(const RuleExecutionStatus& status) {
    if (const auto* finished = status.completedSnapshot()) {
        return RuleExecutionStatusPresentation::forOutcome(finished->outcome, finished->completedAt);
    }
    return executionActivityText(status.activitySnapshot()->phase);
}

/// Runs the stop request to its end; nobody awaits it.
QCoro::Task<void> runCancel(std::function<QCoro::Task<void>(QUuid)> cancel, QUuid executionID) {
    try {
        co_await cancel(executionID);
    } catch (const std::exception&) {
        // A run that has just ended cannot be stopped; what the canvas shows comes from the store.
    }
}

} // namespace

std::optional<RuleFlowEditorInspectionStatus>
ruleFlowInspectionStatus(const QUuid& ruleID, bool isEnabled, bool isValid,
                         const RuleExecutionStatusStore& store) {
    if (!isValid) {
        return std::nullopt;
    }
    const auto& inspection = store.inspection();
    if (!inspection || inspection->ruleID != ruleID) {
        return std::nullopt;
    }
    const RuleExecutionStatusKey idleKey =
        isEnabled ? RuleExecutionStatusKey::idle : RuleExecutionStatusKey::disabled;
    RuleFlowEditorInspectionStatus idle;
    idle.presentation = RuleExecutionStatusPresentation{idleKey, statusText(idleKey),
                                                        RuleExecutionStatusSymbolStyle::standard()};
    if (!inspection->executionID) {
        return idle;
    }
    const auto status = store.executionStatus(ruleID, *inspection->executionID);
    if (!status) {
        return idle;
    }
    return RuleFlowEditorInspectionStatus{status->executionID(), presentationOf(*status),
                                          inspectionDurationMilliseconds(*status),
                                          status->activitySnapshot() != nullptr};
}

std::optional<qint64> inspectionDurationMilliseconds(const RuleExecutionStatus& status) {
    const auto* finished = status.completedSnapshot();
    if (!finished || presentationOf(status).key != RuleExecutionStatusKey::succeeded) {
        return std::nullopt;
    }
    return finished->durationMilliseconds;
}

void enterRuleInspectMode(const QUuid& ruleID, RuleExecutionStatusStore& store, AnalyticsTracker& analytics) {
    TelemetryProperties properties{{QStringLiteral("rule_id"), uuidText(ruleID)},
                                   {QStringLiteral("entry_point"), QStringLiteral("canvas_button")}};
    if (const auto status = store.status(ruleID)) {
        properties.insert(QStringLiteral("execution_id"), uuidText(status->executionID()));
    }
    analytics.track(AnalyticsEvent::canvasClickInspectMode, properties);
    store.inspectLatestExecution(ruleID);
}

void exitRuleInspectMode(const QUuid& ruleID, const RuleFlowEditorInspectionStatus& shown,
                         RuleExecutionStatusStore& store, AnalyticsTracker& analytics) {
    TelemetryProperties properties{{QStringLiteral("rule_id"), uuidText(ruleID)},
                                   {QStringLiteral("input_method"), QStringLiteral("click")}};
    if (shown.executionID) {
        properties.insert(QStringLiteral("execution_id"), uuidText(*shown.executionID));
    }
    analytics.track(AnalyticsEvent::canvasExitInspect, properties);
    store.clearInspection();
}

void stopInspectedExecution(const QUuid& ruleID, const RuleFlowEditorInspectionStatus& shown,
                            AnalyticsTracker& analytics,
                            const std::function<QCoro::Task<void>(QUuid)>& cancel) {
    if (!shown.executionID) {
        return;
    }
    analytics.track(AnalyticsEvent::canvasClickStopExecution,
                    TelemetryProperties{{QStringLiteral("rule_id"), uuidText(ruleID)},
                                        {QStringLiteral("execution_id"), uuidText(*shown.executionID)}});
    if (cancel) {
        [[maybe_unused]] auto stopping = runCancel(cancel, *shown.executionID);
    }
}

QColor brightenedColor(const QColor& colour, qreal amount) {
    const auto channel = [amount](qreal value) {
        return std::clamp(value + amount, 0.0, 1.0);
    };
    return QColor::fromRgbF(float(channel(colour.redF())), float(channel(colour.greenF())),
                            float(channel(colour.blueF())), colour.alphaF());
}

} // namespace mivo
