#include "ui/logs/rule_execution_log.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

QUuid runID(int n) {
    return QUuid(quint32(n), 0x1111, 0x4111, 0x81, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11);
}

RuleLoggerStoredEntry entry(int run, qint64 step, QString timestamp,
                            RuleLoggerEventType type = RuleLoggerEventType::actionStarted) {
    RuleLoggerStoredEntry made;
    made.timestamp = std::move(timestamp);
    made.execution.id = runID(run);
    made.execution.step = step;
    made.execution.type = type;
    made.rule.title = QStringLiteral("Rule %1").arg(run);
    return made;
}

std::vector<QUuid> idsOf(const QList<RuleExecutionLog>& runs) {
    std::vector<QUuid> ids;
    for (const RuleExecutionLog& run : runs) {
        ids.push_back(run.id);
    }
    return ids;
}

std::vector<qint64> stepsOf(const RuleExecutionLog& run) {
    std::vector<qint64> steps;
    for (const RuleLoggerStoredEntry& stored : run.entries) {
        steps.push_back(stored.execution.step);
    }
    return steps;
}

TEST(RuleExecutionLogMerge, SameStepReadTwiceIsKeptOnceAndStepsStayInOrder) {
    QList<RuleExecutionLog> runs = mergeExecutionLogs(
        {}, {entry(1, 3, "2025-03-14 09:00:03.000 Z"), entry(1, 4, "2025-03-14 09:00:04.000 Z")});
    // An older page brings the run's first steps, and step 3 once more.
    RuleLoggerStoredEntry again = entry(1, 3, "2025-03-14 09:00:03.000 Z");
    again.rule.title = QStringLiteral("Renamed");
    runs = mergeExecutionLogs(
        runs, {entry(1, 1, "2025-03-14 09:00:01.000 Z"), entry(1, 2, "2025-03-14 09:00:02.000 Z"), again});
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(stepsOf(runs.first()), (std::vector<qint64>{1, 2, 3, 4}));
    EXPECT_EQ(runs.first().entries.at(2).rule.title, "Renamed");
    // The run keeps the rule of the first entry read.
    EXPECT_EQ(runs.first().rule.title, "Rule 1");
    EXPECT_EQ(mergeExecutionLogs(runs, {}).size(), 1);
}

TEST(RuleExecutionLogMerge, FinalResultIsTheLastFinishedEntrysResult) {
    RuleLoggerStoredEntry finished =
        entry(1, 2, "2025-03-14 09:00:02.000 Z", RuleLoggerEventType::executionFinished);
    finished.result =
        RuleLoggerExecutionResult::finished(RuleExecutionOutcome::succeeded({"all_steps_completed", {}}));
    const QList<RuleExecutionLog> runs =
        mergeExecutionLogs({}, {entry(1, 1, "2025-03-14 09:00:01.000 Z"), finished});
    ASSERT_TRUE(runs.first().finalResult());
    EXPECT_EQ(runs.first().finalResult()->resultCase(), RuleLoggerExecutionResult::Case::finished);
    EXPECT_FALSE(mergeExecutionLogs({}, {entry(2, 1, "2025-03-14 09:00:01.000 Z")}).first().finalResult());
}

TEST(RuleExecutionLogOrder, RunsOfTriggerSubscriptionsAreNeverListed) {
    const QList<RuleExecutionLog> runs = mergeExecutionLogs(
        {}, {entry(1, 1, "2025-03-14 09:00:01.000 Z"),
             entry(2, 1, "2025-03-14 09:00:02.000 Z", RuleLoggerEventType::triggerSubscriptionEstablished),
             entry(3, 1, "2025-03-14 09:00:03.000 Z"),
             entry(3, 2, "2025-03-14 09:00:04.000 Z", RuleLoggerEventType::triggerSubscriptionFailed)});
    EXPECT_EQ(idsOf(runs), (std::vector<QUuid>{runID(1)}));
}

TEST(RuleExecutionLogOrder, NewestInstantFirstThenIdTextThenUnreadableTimestamps) {
    const QList<RuleExecutionLog> runs = mergeExecutionLogs(
        {}, {// The hour repeated when summer time ends: 02:10 +01:00 is later than 02:30 +02:00.
             entry(1, 1, "2025-10-26 02:30:00.000 +02:00"), entry(2, 1, "2025-10-26 02:10:00.000 +01:00"),
             // The same instant written in two zones: the smaller id text first.
             entry(4, 1, "2025-10-26 00:00:00.000 Z"), entry(3, 1, "2025-10-26 02:00:00.000 +02:00"),
             entry(5, 1, "not a time"), entry(6, 1, "zzz"), entry(7, 1, "2025-10-27 00:00:00.000 Z")});
    EXPECT_EQ(idsOf(runs),
              (std::vector<QUuid>{runID(7), runID(2), runID(1), runID(3), runID(4), runID(6), runID(5)}));
}

} // namespace
} // namespace mivo
