#include "engine/status/rule_execution_status_store.h"
#include "ui/logs/execution_log_presentation.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace mivo {
namespace {

const QUuid kRunA = QUuid::fromString(QStringLiteral("{0a000000-1111-4111-8111-111111111111}"));
const QUuid kRunB = QUuid::fromString(QStringLiteral("{0b000000-1111-4111-8111-111111111111}"));

TEST(ExecutionLogPresentationTest, TheListIsAtAnEndWithinTwelvePoints) {
    struct Case {
        int offset, contentHeight, visibleBottom;
        ExecutionLogScrollBoundary expected;
    };
    for (const Case& c : std::vector<Case>{
             {0, 1000, 400, {true, false}},
             {12, 1000, 412, {true, false}},
             {13, 1000, 413, {false, false}},
             {588, 1000, 988, {false, true}},
             {587, 1000, 987, {false, false}},
             {0, 300, 400, {true, true}},
         }) {
        EXPECT_EQ(ExecutionLogScrollBoundary::make(c.offset, c.contentHeight, c.visibleBottom), c.expected)
            << c.offset << " " << c.visibleBottom;
    }
}

TEST(ExecutionLogPresentationTest, TheExportNameIsAStampInWesternDigits) {
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    const QString name = executionLogExportFileName(QDateTime(QDate(2025, 3, 4), QTime(21, 5, 9)));
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(name, QStringLiteral("mivo-execution-logs-2025-03-04-210509.zip"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^mivo-execution-logs-\\d{4}-\\d{2}-\\d{2}-\\d{6}\\.zip$"))
                    .match(name)
                    .hasMatch());
}

TEST(ExecutionLogPresentationTest, AFailedWriteNamesTheOperationAndItsUtcTime) {
    RuleLoggerLogWriteFailure failure;
    failure.executionID = kRunA;
    failure.eventType = RuleLoggerEventType::actionFinished;
    failure.timestamp = QDateTime(QDate(2025, 3, 4), QTime(9, 8, 7), QTimeZone(8 * 3600));
    failure.error.type = QStringLiteral("mivo::StorageFileError");
    failure.error.message = QStringLiteral("The disk is full.");
    const QString text = writeFailureDiagnostic(failure);
    EXPECT_TRUE(text.contains(QStringLiteral("\"operation\" : \"persistLogEntry\""))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("\"timestamp\" : \"2025-03-04T01:08:07Z\"")))
        << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("\"eventType\" : \"action_finished\"")));
    EXPECT_TRUE(text.contains(QStringLiteral("0A000000-1111-4111-8111-111111111111")));
    EXPECT_TRUE(text.contains(QStringLiteral("The disk is full.")));
}

TEST(ExecutionLogPresentationTest, OnlyTheLastCopiedRunKeepsItsMark) {
    ExecutionLogCardStates states;
    states.markCopied(kRunA);
    states.markCopied(kRunB);
    EXPECT_FALSE(states.clearCopiedMark(kRunA));
    EXPECT_EQ(states.copiedExecutionID(), kRunB);
    EXPECT_TRUE(states.clearCopiedMark(kRunB));
    EXPECT_FALSE(states.copiedExecutionID());

    states.toggleCollapsed(kRunA);
    states.toggleJSON(kRunA);
    states.toggleCollapsed(kRunA);
    EXPECT_FALSE(states.isCollapsed(kRunA));
    EXPECT_TRUE(states.isJSONExpanded(kRunA));
}

TEST(ExecutionLogPresentationTest, ARunWithoutLiveStatusOrEndIsRunningAndAnEndedOneShowsItsOutcome) {
    RuleExecutionStatusStore store;
    RuleExecutionLog run;
    run.id = kRunA;
    RuleLoggerStoredEntry started;
    started.execution = RuleLoggerExecutionRecord{kRunA, 1, RuleLoggerEventType::executionStarted, {}};
    run.entries = {started};
    const auto running = executionLogStatusPresentation(run, store);
    EXPECT_EQ(running.key, RuleExecutionStatusKey::running);
    EXPECT_EQ(running.text, QStringLiteral("Running"));

    RuleLoggerStoredEntry finished = started;
    finished.execution = RuleLoggerExecutionRecord{kRunA, 2, RuleLoggerEventType::executionFinished, {}};
    finished.result = RuleLoggerExecutionResult::finished(
        RuleExecutionOutcome::failed(RuleLoggerReason(QStringLiteral("action_failed"))));
    run.entries.append(finished);
    EXPECT_EQ(executionLogStatusPresentation(run, store).key, RuleExecutionStatusKey::failed);
}

TEST(ExecutionLogPresentationTest, TheJSONIsAnArrayOfTheStoredObjects) {
    RuleLoggerStoredEntry made;
    made.timestamp = QStringLiteral("2025-03-04 09:08:07.500 +08:00");
    made.execution = RuleLoggerExecutionRecord{kRunA, 1, RuleLoggerEventType::executionStarted,
                                               QStringLiteral("execution")};
    const QString json = executionLogJSON({made});
    EXPECT_TRUE(json.startsWith(QLatin1Char('[')));
    EXPECT_TRUE(json.contains(QStringLiteral("\"timestamp\" : \"2025-03-04 09:08:07.500 +08:00\"")));
    EXPECT_EQ(executionLogJSON({}).remove(QRegularExpression(QStringLiteral("\\s"))), QStringLiteral("[]"));
}

} // namespace
} // namespace mivo
