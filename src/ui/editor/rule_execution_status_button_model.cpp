#include "ui/editor/rule_execution_status_button_model.h"

#include "shared/localization.h"

#include <algorithm>

namespace mivo {

namespace {

QString lookUp(const QString& key, const QString& englishDefault,
               const PlaceholderArguments& arguments = {}) {
    return localizedAppStringWithArguments(key, englishDefault, arguments, AppStringTable::ExecutionLogs);
}

QString timed(const QString& key, const QString& englishDefault, const QDateTime& instant) {
    return lookUp(key, englishDefault, {{QStringLiteral("time"), executionStatusTimeText(instant)}});
}

} // namespace

RuleExecutionStatusButtonInputs
ruleExecutionStatusButtonInputs(const QUuid& ruleID, const std::optional<RuleExecutionStatus>& status,
                                bool isInspectionAvailable,
                                const std::optional<RuleExecutionInspection>& inspection,
                                const std::optional<RuleTriggerArmingFailure>& triggerFailure) {
    RuleExecutionStatusButtonInputs inputs;
    inputs.showsText = !(isInspectionAvailable && inspection && inspection->ruleID == ruleID);
    inputs.triggerFailure = triggerFailure;
    if (!status) {
        return inputs;
    }
    inputs.executionID = status->executionID();
    if (const RuleExecutionSnapshot* completed = status->completedSnapshot()) {
        inputs.startedAt = completed->startedAt;
        inputs.completedAt = completed->completedAt;
        inputs.outcome = completed->outcome.outcomeCase();
        inputs.reasonCode = completed->outcome.reason().code;
        inputs.durationMilliseconds = completed->durationMilliseconds;
        inputs.logPersistenceStatus = completed->logPersistenceStatus;
    } else if (const RuleExecutionActivitySnapshot* activity = status->activitySnapshot()) {
        inputs.phase = activity->phase;
        inputs.startedAt = activity->startedAt;
    }
    return inputs;
}

std::optional<RuleExecutionStatusButtonContent>
ruleExecutionStatusButtonContent(const QUuid& ruleID, const std::optional<RuleExecutionStatus>& status,
                                 bool isInspectionAvailable,
                                 const std::optional<RuleExecutionInspection>& inspection,
                                 const std::optional<RuleTriggerArmingFailure>& triggerFailure) {
    if (!status && !triggerFailure) {
        return std::nullopt;
    }
    RuleExecutionStatusButtonContent content;
    content.showsText = !(isInspectionAvailable && inspection && inspection->ruleID == ruleID);
    QStringList& lines = content.tooltipLines;
    const RuleExecutionActivitySnapshot* activity = status ? status->activitySnapshot() : nullptr;
    // A live run is what the rule does now; otherwise a refused trigger matters most: the rule
    // does not run again until it is armed. The tooltip leads with the refusal either way.
    const bool showsFailure = triggerFailure && !activity;
    if (triggerFailure) {
        const QString failure = ruleTriggerFailureText(triggerFailure->message);
        if (showsFailure) {
            content.presentation = RuleExecutionStatusPresentation{
                RuleExecutionStatusKey::failed, failure, RuleExecutionStatusSymbolStyle::standard()};
            content.briefText = failure;
        }
        lines.append(failure);
    }
    if (!status) {
        return content;
    }
    content.executionID = status->executionID();
    const RuleExecutionSnapshot* completed = status->completedSnapshot();
    const RuleExecutionStatusPresentation run =
        completed ? RuleExecutionStatusPresentation::forOutcome(completed->outcome, completed->completedAt)
                  : executionActivityText(activity->phase);
    if (!showsFailure) {
        content.presentation = run;
        content.briefText = statusText(run.key);
    }

    const RuleExecutionStatusKey key = run.key;
    if (completed && completed->logPersistenceStatus == RuleLoggerPersistenceStatus::incomplete) {
        lines.append(lookUp(QStringLiteral("execution-logs.status.log-incomplete"),
                            QStringLiteral("Some log entries could not be saved.")));
    }
    QString statusLine =
        lookUp(QStringLiteral("execution-logs.status.result"), QStringLiteral("Status: {status}"),
               {{QStringLiteral("status"), statusText(key)}});
    if ((key == RuleExecutionStatusKey::succeeded || key == RuleExecutionStatusKey::completedWithErrors) &&
        completed && completed->durationMilliseconds) {
        statusLine += QStringLiteral(" · ") +
                      QString::number(std::max<qint64>(0, *completed->durationMilliseconds)) +
                      QStringLiteral(" ms");
    }
    lines.append(statusLine);
    lines.append(timed(QStringLiteral("execution-logs.status.started-at"),
                       QStringLiteral("Started at {time}"),
                       completed ? completed->startedAt : activity->startedAt));
    if (completed) {
        lines.append(timed(QStringLiteral("execution-logs.status.last-execution"),
                           QStringLiteral("Last executed: {time}"), completed->completedAt));
    } else {
        lines.append(run.text);
    }
    lines.append(
        lookUp(QStringLiteral("execution-logs.status.open-logs"), QStringLiteral("Click to view logs")));
    return content;
}

} // namespace mivo
