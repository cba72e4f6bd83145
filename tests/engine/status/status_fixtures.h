#pragma once

#include "engine/records/rule_logger_completed_execution.h"
#include "engine/status/rule_execution_status_store.h"

#include <QDate>
#include <QDateTime>
#include <vector>

namespace mivo::test {

inline QDateTime at(int second) { return QDateTime(QDate(2024, 5, 1), QTime(9, 0), Qt::UTC).addSecs(second); }

inline RuleLoggerStoredEntry liveEntry(const QUuid& ruleID, const QUuid& executionID, qint64 step) {
    RuleLoggerStoredEntry entry;
    entry.execution.id = executionID;
    entry.execution.step = step;
    entry.rule.id = ruleID;
    return entry;
}

/// A run that ended succeeded after `durationMs`; `finished` false gives a result that is not
/// the finished one.
inline RuleLoggerCompletedExecution completedRun(const QUuid& ruleID, const QUuid& executionID,
                                                 int startSecond, int endSecond, bool finished = true) {
    RuleLoggerCompletedExecution run;
    run.ruleID = ruleID;
    run.executionID = executionID;
    run.startedAt = at(startSecond);
    run.completedAt = at(endSecond);
    run.result = finished ? RuleLoggerExecutionResult::finished(
                                RuleExecutionOutcome::succeeded({QStringLiteral("all_steps_completed"), {}}),
                                (endSecond - startSecond) * 1000)
                          : RuleLoggerExecutionResult::running();
    run.entries = {liveEntry(ruleID, executionID, 1)};
    return run;
}

/// Every change the store announces, in order.
class StoreChanges {
public:
    explicit StoreChanges(RuleExecutionStatusStore& store) {
        QObject::connect(&store, &RuleExecutionStatusStore::changed, &m_context,
                         [this](RuleExecutionStatusStore::Field field) { fields.push_back(field); });
    }
    std::vector<RuleExecutionStatusStore::Field> fields;

private:
    QObject m_context;
};

} // namespace mivo::test
