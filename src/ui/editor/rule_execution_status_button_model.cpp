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

std::optional<RuleExecutionStatusButtonContent>
ruleExecutionStatusButtonContent(const QUuid& ruleID, const std::optional<RuleExecutionStatus>& status,
                                 bool isInspectionAvailable,
                                 const std::optional<RuleExecutionInspection>& inspection) {
    if (!status) {
        return std::nullopt;
    }
    RuleExecutionStatusButtonContent content;
    content.executionID = status->executionID();
    content.showsText = !(isInspectionAvailable && inspection && inspection->ruleID == ruleID);
    const RuleExecutionSnapshot* completed = status->completedSnapshot();
    const RuleExecutionActivitySnapshot* activity = status->activitySnapshot();
    content.presentation =
        completed ? RuleExecutionStatusPresentation::forOutcome(completed->outcome, completed->completedAt)
                  : executionActivityText(activity->phase);

    const RuleExecutionStatusKey key = content.presentation.key;
    QStringList& lines = content.tooltipLines;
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
        lines.append(content.presentation.text);
    }
    lines.append(
        lookUp(QStringLiteral("execution-logs.status.open-logs"), QStringLiteral("Click to view logs")));
    return content;
}

} // namespace mivo
