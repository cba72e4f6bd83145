#include "ui/logs/execution_log_presentation.h"

#include "engine/records/execution_log_result_json.h"
#include "engine/status/rule_execution_status_store.h"
#include "model/configurations/rule_raw_values.h"
#include "model/json/json_writer.h"
#include "shared/localization.h"

#include <QJsonArray>
#include <QLocale>

namespace mivo {

ExecutionLogScrollBoundary ExecutionLogScrollBoundary::make(int offset, int contentHeight,
                                                            int visibleBottom) {
    return ExecutionLogScrollBoundary{offset <= kTolerance, contentHeight - visibleBottom <= kTolerance};
}

RuleExecutionStatusPresentation executionLogStatusPresentation(const RuleExecutionLog& run,
                                                               const RuleExecutionStatusStore& store) {
    if (const auto activity = store.activity(run.rule.id, run.id)) {
        return executionActivityText(activity->phase);
    }
    if (const auto snapshot = store.snapshot(run.rule.id); snapshot && snapshot->executionID == run.id) {
        return RuleExecutionStatusPresentation::forOutcome(snapshot->outcome, snapshot->completedAt);
    }
    if (const auto result = run.finalResult()) {
        if (const auto* end = result->finishedResult()) {
            return RuleExecutionStatusPresentation::forOutcome(end->outcome, std::nullopt);
        }
    }
    return RuleExecutionStatusPresentation{RuleExecutionStatusKey::running,
                                           localizedAppString(QStringLiteral("execution-logs.status.running"),
                                                              QStringLiteral("Running"),
                                                              AppStringTable::ExecutionLogs),
                                           RuleExecutionStatusSymbolStyle::standard()};
}

QString executionLogJSON(const QList<RuleLoggerStoredEntry>& entries) {
    try {
        QJsonArray array;
        for (const RuleLoggerStoredEntry& entry : entries) {
            array.append(entry.toJson());
        }
        return QString::fromUtf8(writeJson(array, JsonLayout::Pretty));
    } catch (const std::exception&) {
        return QStringLiteral("[]");
    }
}

QString writeFailureDiagnostic(const RuleLoggerLogWriteFailure& failure) {
    const RuleLoggerDetails details{
        {QStringLiteral("operation"), RuleLoggerLoggedValue::string(QStringLiteral("persistLogEntry"))},
        {QStringLiteral("executionID"),
         RuleLoggerLoggedValue::string(failure.executionID.toString(QUuid::WithoutBraces).toUpper())},
        {QStringLiteral("eventType"), RuleLoggerLoggedValue::string(rawValue(failure.eventType))},
        {QStringLiteral("timestamp"),
         RuleLoggerLoggedValue::string(failure.timestamp.toUTC().toString(Qt::ISODate))},
    };
    return executionLogResultJSON(details, failure.error, std::nullopt, std::nullopt)
        .value_or(failure.error.message);
}

QString executionLogExportFileName(const QDateTime& now) {
    return QStringLiteral("mivo-execution-logs-") +
           QLocale::c().toString(now, QStringLiteral("yyyy-MM-dd-HHmmss")) + QStringLiteral(".zip");
}

void ExecutionLogCardStates::toggleCollapsed(const QUuid& run) {
    if (!m_collapsed.remove(run)) {
        m_collapsed.insert(run);
    }
}

void ExecutionLogCardStates::toggleJSON(const QUuid& run) {
    if (!m_expandedJSON.remove(run)) {
        m_expandedJSON.insert(run);
    }
}

bool ExecutionLogCardStates::clearCopiedMark(const QUuid& run) {
    if (m_copied != run) {
        return false;
    }
    m_copied.reset();
    return true;
}

} // namespace mivo
