#include "engine/records/rule_logger_stored_entry.h"
#include "ui/logs/execution_log_step_details.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

using Value = RuleLoggerLoggedValue;

const QUuid kRun = QUuid::fromString(QStringLiteral("{0a000000-1111-4111-8111-111111111111}"));
const QUuid kRule = QUuid::fromString(QStringLiteral("{0b000000-2222-4222-8222-222222222222}"));

RuleLoggerStoredEntry entry(RuleLoggerEventType type, std::optional<RuleLoggerItem> item = std::nullopt,
                            RuleLoggerExecutionResult result = RuleLoggerExecutionResult::running()) {
    RuleLoggerStoredEntry made;
    made.timestamp = QStringLiteral("2025-03-04 09:08:07.5 +08:00");
    made.execution = RuleLoggerExecutionRecord{kRun, 1, type, QStringLiteral("execution")};
    made.rule = RuleLoggerRuleReference{kRule, QStringLiteral("Morning")};
    made.item = std::move(item);
    made.result = std::move(result);
    return made;
}

RuleLoggerItem item(RuleLoggerItemKind kind, RuleLoggerDetails details, std::optional<QString> summary = {}) {
    RuleLoggerItem made;
    made.kind = kind;
    made.title = QStringLiteral("Do");
    made.summary = std::move(summary);
    made.details = std::move(details);
    return made;
}

/// "Label: value" for each row.
QStringList texts(const std::vector<ExecutionLogDetailRow>& rows) {
    QStringList lines;
    for (const auto& row : rows) {
        lines.append(row.label + QStringLiteral(": ") + row.value);
    }
    return lines;
}

QStringList labels(const std::vector<ExecutionLogDetailRow>& rows) {
    QStringList lines;
    for (const auto& row : rows) {
        lines.append(row.label);
    }
    return lines;
}

RuleLoggerErrorInfo error() {
    RuleLoggerErrorInfo made;
    made.type = QStringLiteral("mivo::StorageFileError");
    made.message = QStringLiteral("The disk is full.");
    made.stableCode = QStringLiteral("disk_full");
    return made;
}

TEST(ExecutionLogStepDetailsTest, ARunStartShowsItsResultExecutionAndRule) {
    const auto details = executionLogStepDetails(entry(RuleLoggerEventType::executionStarted));
    EXPECT_EQ(texts(details.rows),
              (QStringList{QStringLiteral("Result: Running"),
                           QStringLiteral("Execution: 0A000000-1111-4111-8111-111111111111"),
                           QStringLiteral("Rule: Morning"),
                           QStringLiteral("Rule ID: 0B000000-2222-4222-8222-222222222222")}));
    EXPECT_TRUE(details.rows[0].isEmphasized);
    EXPECT_EQ(details.rows[0].color, ExecutionLogColor::status(RuleExecutionStatusKey::running));
    EXPECT_FALSE(details.diagnostic);
}

TEST(ExecutionLogStepDetailsTest, ARunEndExplainsOnlyWhatIsNotAPlainSuccess) {
    const RuleLoggerReason allDone(QStringLiteral("all_steps_completed"));
    const auto succeeded = executionLogStepDetails(
        entry(RuleLoggerEventType::executionFinished, {},
              RuleLoggerExecutionResult::finished(RuleExecutionOutcome::succeeded(allDone), 12)));
    EXPECT_EQ(labels(succeeded.rows), (QStringList{QStringLiteral("Result"), QStringLiteral("Execution"),
                                                   QStringLiteral("Duration")}));
    EXPECT_EQ(succeeded.rows[2].value, QStringLiteral("12 ms"));
    ASSERT_TRUE(succeeded.diagnostic);

    const auto withErrors = executionLogStepDetails(
        entry(RuleLoggerEventType::executionFinished, {},
              RuleLoggerExecutionResult::finished(RuleExecutionOutcome::completedWithErrors(allDone))));
    EXPECT_EQ(labels(withErrors.rows), (QStringList{QStringLiteral("Result"), QStringLiteral("Execution"),
                                                    QStringLiteral("Details")}));
    EXPECT_EQ(withErrors.rows[0].value, QStringLiteral("Completed with errors"));

    // A failed end: the error block follows the duration, without the error's own details.
    const auto failed = executionLogStepDetails(entry(
        RuleLoggerEventType::executionFinished, {},
        RuleLoggerExecutionResult::finished(
            RuleExecutionOutcome::failed(RuleLoggerReason(QStringLiteral("action_failed")), error()), 40)));
    const QStringList failedLabels = labels(failed.rows);
    EXPECT_EQ(failedLabels.mid(3),
              (QStringList{QStringLiteral("Duration"), QStringLiteral("Error"), QStringLiteral("Error type"),
                           QStringLiteral("Classification")}));
    EXPECT_EQ(failed.rows[0].color, ExecutionLogColor::status(RuleExecutionStatusKey::failed));
    ASSERT_TRUE(failed.diagnostic);
    EXPECT_TRUE(failed.diagnostic->contains(QStringLiteral("The disk is full.")));
}

TEST(ExecutionLogStepDetailsTest, TriggerDetailsAreLabelledInKeyOrder) {
    const auto details = executionLogStepDetails(
        entry(RuleLoggerEventType::triggerReceived,
              item(RuleLoggerItemKind::trigger,
                   {{QStringLiteral("windowTitle"), Value::string(QStringLiteral("Inbox"))},
                    {QStringLiteral("appName"), Value::string(QStringLiteral("Mail"))},
                    {QStringLiteral("pid"), Value::integer(42)},
                    {QStringLiteral("bundleID"), Value::string(QStringLiteral("org.gnome.Evolution"))}},
                   QString())));
    EXPECT_EQ(texts(details.rows),
              (QStringList{QStringLiteral("Result: Succeeded"), QStringLiteral("Application: Mail"),
                           QStringLiteral("Bundle identifier: org.gnome.Evolution"),
                           QStringLiteral("Window: Inbox")}));

    const auto failed = executionLogStepDetails(
        entry(RuleLoggerEventType::triggerSubscriptionFailed, item(RuleLoggerItemKind::trigger, {})));
    EXPECT_EQ(failed.rows[0].value, QStringLiteral("Trigger unavailable"));
    EXPECT_EQ(failed.rows[0].color, ExecutionLogColor::of(ExecutionLogColor::Role::danger));
}

TEST(ExecutionLogStepDetailsTest, AFailedConditionPairsNeededWithExpectedAndReceivedWithActual) {
    const auto details = executionLogStepDetails(entry(
        RuleLoggerEventType::conditionEvaluated,
        item(RuleLoggerItemKind::condition,
             {{QStringLiteral("passed"), Value::boolean(false)},
              {QStringLiteral("expectedValue"), Value::integer(5)},
              {QStringLiteral("actualValue"), Value::integer(3)},
              {QStringLiteral("skippedItems"),
               Value::array(
                   {Value::object({{QStringLiteral("title"), Value::string(QStringLiteral("Open Mail"))},
                                   {QStringLiteral("kind"), Value::string(QStringLiteral("action"))}}),
                    Value::object({{QStringLiteral("kind"), Value::string(QStringLiteral("action"))}}),
                    Value::object(
                        {{QStringLiteral("title"), Value::string(QStringLiteral("Check battery"))},
                         {QStringLiteral("kind"), Value::string(QStringLiteral("condition"))}})})}})));
    EXPECT_EQ(
        texts(details.rows),
        (QStringList{QStringLiteral("Result: Skipped"), QStringLiteral("Needed value: 5"),
                     QStringLiteral("Received value: 3"), QStringLiteral("Details: Needed: 5, Received: 3."),
                     QStringLiteral("Skipped steps: Open Mail, Check battery")}));
}

TEST(ExecutionLogStepDetailsTest, ActionDetailsShowLabelledKeysInKeyOrderAndAnIntegerDuration) {
    const auto details = executionLogStepDetails(
        entry(RuleLoggerEventType::actionFinished,
              item(RuleLoggerItemKind::action,
                   {{QStringLiteral("target"), Value::string(QStringLiteral("Files"))},
                    {QStringLiteral("apiCalled"), Value::string(QStringLiteral("activate"))},
                    {QStringLiteral("operation"), Value::string(QStringLiteral("launch"))},
                    {QStringLiteral("apiLog"), Value::string(QStringLiteral("call"))},
                    {QStringLiteral("durationMs"), Value::integer(250)}},
                   QStringLiteral("Open Files")),
              RuleLoggerExecutionResult::finished(
                  RuleExecutionOutcome::succeeded(RuleLoggerReason(QStringLiteral("action_completed"))))));
    EXPECT_EQ(texts(details.rows),
              (QStringList{QStringLiteral("Result: Succeeded"), QStringLiteral("Action: Open Files"),
                           QStringLiteral("Duration: 250 ms"), QStringLiteral("API called: activate"),
                           QStringLiteral("Operation: launch"), QStringLiteral("Target: Files")}));
    ASSERT_TRUE(details.diagnostic);
    EXPECT_TRUE(details.diagnostic->contains(QStringLiteral("apiLog")));

    const auto numberDuration = executionLogStepDetails(
        entry(RuleLoggerEventType::actionStarted,
              item(RuleLoggerItemKind::action, {{QStringLiteral("durationMs"), Value::number(250)}})));
    EXPECT_EQ(labels(numberDuration.rows), QStringList{QStringLiteral("Result")});
}

TEST(ExecutionLogStepDetailsTest, AFailedStepsErrorRowsNameTheTypeAsAReaderKnowsIt) {
    RuleLoggerErrorInfo exit;
    exit.type = QStringLiteral("mivo::RunShellScriptError");
    exit.stableCode = QStringLiteral("shell_script_failed");
    exit.message = QStringLiteral("The script exited with status 3: cannot reach the backup disk");
    exit.sourceFunction = QStringLiteral("RunShellScriptActionHandler::execute");
    const auto details = executionLogStepDetails(
        entry(RuleLoggerEventType::actionFinished,
              item(RuleLoggerItemKind::action, {{QStringLiteral("terminationStatus"), Value::integer(3)}}),
              RuleLoggerExecutionResult::finished(RuleExecutionOutcome::failed(
                  RuleLoggerReason(QStringLiteral("shell_script_failed")), exit))));
    const QStringList rows = texts(details.rows);
    EXPECT_EQ(
        rows.mid(rows.indexOf(
            QStringLiteral("Error: The script exited with status 3: cannot reach the backup disk"))),
        (QStringList{QStringLiteral("Error: The script exited with status 3: cannot reach the backup disk"),
                     QStringLiteral("Error type: RunShellScriptError"),
                     QStringLiteral("Classification: shell_script_failed")}));
    // The raw text keeps the stored name.
    ASSERT_TRUE(details.diagnostic);
    EXPECT_TRUE(details.diagnostic->contains(QStringLiteral("mivo::RunShellScriptError")));
}

TEST(ExecutionLogStepDetailsTest, AnErrorWhoseMessageIsItsCodeShowsASentenceBesideTheCode) {
    RuleLoggerErrorInfo chrome;
    chrome.type = QStringLiteral("mivo::ChromeOpenNewTabActionError");
    chrome.stableCode = QStringLiteral("chrome_open_new_tab_failed");
    chrome.message = QStringLiteral("chrome_open_new_tab_failed");
    const auto details = executionLogStepDetails(
        entry(RuleLoggerEventType::actionFinished, item(RuleLoggerItemKind::action, {}),
              RuleLoggerExecutionResult::finished(RuleExecutionOutcome::failed(
                  RuleLoggerReason(QStringLiteral("chrome_open_new_tab_failed")), chrome))));
    const QStringList rows = texts(details.rows);
    EXPECT_EQ(rows.mid(rows.indexOf(QStringLiteral("Error: Google Chrome did not open the new tab."))),
              (QStringList{QStringLiteral("Error: Google Chrome did not open the new tab."),
                           QStringLiteral("Error type: ChromeOpenNewTabActionError"),
                           QStringLiteral("Classification: chrome_open_new_tab_failed")}));
    // What was stored stays as it was.
    ASSERT_TRUE(details.diagnostic);
    EXPECT_TRUE(details.diagnostic->contains(QStringLiteral("\"message\" : \"chrome_open_new_tab_failed\"")))
        << details.diagnostic->toStdString();
}

TEST(ExecutionLogStepDetailsTest, EvidenceDetailsFollowTheFixedOrderThenTheirKeys) {
    ExecutionLogErrorEvidence evidence;
    evidence.message = QStringLiteral("It failed.");
    evidence.details = {
        {QStringLiteral("underlyingError"), Value::string(QStringLiteral("EIO"))},
        {QStringLiteral("apiLog"), Value::string(QStringLiteral("x"))},
        {QStringLiteral("operation"), Value::string(QStringLiteral("write"))},
        {QStringLiteral("verification.isActive"), Value::boolean(false)},
        {QStringLiteral("activationDurationMs"), Value::integer(3)},
        {QStringLiteral("verification"),
         Value::object({{QStringLiteral("isVisible"), Value::boolean(true)},
                        {QStringLiteral("isActive"), Value::boolean(false)}})},
    };
    EXPECT_EQ(evidence.orderedDetailKeys(),
              (QStringList{QStringLiteral("operation"), QStringLiteral("verification"),
                           QStringLiteral("underlyingError"), QStringLiteral("activationDurationMs"),
                           QStringLiteral("apiLog"), QStringLiteral("verification.isActive")}));
    const QStringList rows = texts(errorEvidenceRows(evidence, true));
    EXPECT_EQ(rows.first(), QStringLiteral("Error: It failed."));
    EXPECT_TRUE(rows.contains(QStringLiteral("Verification: isActive: false, isVisible: true")));
    EXPECT_TRUE(rows.contains(QStringLiteral("verification.isActive: false")));
    EXPECT_EQ(texts(errorEvidenceRows(evidence, false)), QStringList{QStringLiteral("Error: It failed.")});

    // A plain text under "error" is the whole message.
    const auto plain =
        ExecutionLogErrorEvidence::fromErrorDetails(RuleExecutionLogErrorDetails::fromLogDetails(
            {{QStringLiteral("error"), Value::string(QStringLiteral("No window"))}}));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->message, QStringLiteral("No window"));
    EXPECT_FALSE(plain->type);
}

TEST(ExecutionLogStepDetailsTest, TheReasonRuleHidesOnlyPlainSuccesses) {
    const auto succeeded = RuleExecutionOutcome::succeeded(RuleLoggerReason(QStringLiteral("x")));
    const auto withErrors = RuleExecutionOutcome::completedWithErrors(RuleLoggerReason(QStringLiteral("x")));
    EXPECT_FALSE(shouldShowReason(QStringLiteral("all_steps_completed"), &succeeded));
    EXPECT_FALSE(shouldShowReason(QStringLiteral("action_completed"), &succeeded));
    EXPECT_TRUE(shouldShowReason(QStringLiteral("window_state_applied"), &succeeded));
    EXPECT_TRUE(shouldShowReason(QStringLiteral("all_steps_completed"), &withErrors));
    EXPECT_TRUE(shouldShowReason(QStringLiteral("all_steps_completed"), nullptr));
}

TEST(ExecutionLogStepDetailsTest, TheTitleLineCarriesTimeTitlesAndAClampedDuration) {
    RuleLoggerItem action = item(RuleLoggerItemKind::action, {});
    action.nodeTitle = QStringLiteral("Do");
    const auto sameTitles = executionLogStepHeader(
        entry(RuleLoggerEventType::actionFinished, action,
              RuleLoggerExecutionResult::finished(
                  RuleExecutionOutcome::succeeded(RuleLoggerReason(QStringLiteral("x"))), -5)));
    EXPECT_EQ(sameTitles.time, QStringLiteral("09:08:07.500"));
    EXPECT_FALSE(sameTitles.nodeTitle);
    EXPECT_EQ(sameTitles.itemTitle, QStringLiteral("Do"));
    EXPECT_EQ(sameTitles.durationText, QStringLiteral("· 0 ms"));
    EXPECT_EQ(sameTitles.markerColor, ExecutionLogColor::of(ExecutionLogColor::Role::action));

    const auto finished = executionLogStepHeader(
        entry(RuleLoggerEventType::executionFinished, {},
              RuleLoggerExecutionResult::finished(
                  RuleExecutionOutcome::succeeded(RuleLoggerReason(QStringLiteral("x"))), 1234)));
    EXPECT_EQ(finished.durationText, QStringLiteral("· 1234 ms"));
    EXPECT_EQ(finished.markerColor, ExecutionLogColor::of(ExecutionLogColor::Role::secondaryText));
    EXPECT_EQ(executionLogStepHeader(entry(RuleLoggerEventType::executionStarted)).markerColor,
              ExecutionLogColor::of(ExecutionLogColor::Role::active));
}

TEST(ExecutionLogTitlePlacementTest, TextsThatDoNotFitBeginTheNextLineAndAnOverlongOneIsCut) {
    using P = ExecutionLogTitlePlacement;
    struct Case {
        std::vector<qreal> widths;
        qreal width;
        std::vector<P> expected;
    };
    const std::vector<Case> cases = {
        // All on one line.
        {{40, 30, 20}, 300, {{0, 100, 40}, {0, 148, 30}, {0, 186, 20}}},
        // The third does not fit after the second: it begins the next line at the start.
        {{40, 30, 20}, 200, {{0, 100, 40}, {0, 148, 30}, {1, 100, 20}}},
        // A text too wide for any line keeps what is left of its own line.
        {{40, 500, 20}, 300, {{0, 100, 40}, {1, 100, 200}, {2, 100, 20}}},
        // Even the first.
        {{500}, 300, {{0, 100, 200}}},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(placeExecutionLogTitleTexts(test.widths, 100, 8, test.width), test.expected) << test.width;
    }
}

} // namespace
} // namespace mivo
