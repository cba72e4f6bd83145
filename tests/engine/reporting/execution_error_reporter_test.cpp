#include "engine/reporting/execution_error_reporter.h"
#include "model/catalog/trigger_keys.h"
#include "model/qt_printers.h"
#include "platform/sim/memory_settings.h"
#include "shared/device_id_provider.h"
#include "shared/recording_telemetry_clients.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace mivo;

namespace {

using Value = RuleLoggerLoggedValue;

const QUuid kRule = QUuid::fromString(QStringLiteral("22222222-2222-2222-2222-222222222222"));
const QUuid kRun = QUuid::fromString(QStringLiteral("33333333-3333-3333-3333-333333333333"));
const QUuid kNode = QUuid::fromString(QStringLiteral("44444444-4444-4444-4444-444444444444"));
const QUuid kInstance = QUuid::fromString(QStringLiteral("55555555-5555-5555-5555-555555555555"));
const QString kActionKey = QStringLiteral("action.script.shell");

RuleLoggerStoredEntry entry(RuleLoggerEventType type, RuleExecutionOutcome outcome, bool withItem = true) {
    RuleLoggerStoredEntry made;
    made.timestamp = QStringLiteral("2025-03-14 09:26:53.589 +01:00");
    made.execution = RuleLoggerExecutionRecord{kRun, 4, type, QStringLiteral("execution")};
    made.rule = RuleLoggerRuleReference{kRule, QStringLiteral("Backup")};
    if (withItem) {
        made.item = RuleLoggerItem{.kind = RuleLoggerItemKind::action,
                                   .nodeID = kNode,
                                   .instanceID = kInstance,
                                   .key = kActionKey,
                                   .title = QStringLiteral("Run shell script"),
                                   .index = 2};
    }
    made.result = RuleLoggerExecutionResult::finished(std::move(outcome), 1250);
    return made;
}

RuleLoggerReason reason(const char* code) { return RuleLoggerReason{QString::fromLatin1(code), {}}; }

RuleLoggerErrorInfo timeoutError() {
    RuleLoggerErrorInfo error;
    error.type = QStringLiteral("mivo::RuleProcessError");
    error.stableCode = QStringLiteral("action_process_timeout");
    error.message = QStringLiteral("The script in /home/ann/secret.sh timed out.");
    error.details = {
        {QStringLiteral("operation"), Value::string(QStringLiteral("runShellScript"))},
        {QStringLiteral("apiCalled"), Value::string(QStringLiteral("posix_spawn"))},
        {QStringLiteral("path"), Value::string(QStringLiteral("/home/ann/secret.sh"))},
        {QStringLiteral("errorType"), Value::string(QStringLiteral("overridden"))},
        {QStringLiteral("request"),
         Value::object({{QStringLiteral("text"), Value::string(QStringLiteral("secret"))},
                        {QStringLiteral("lines"),
                         Value::array({Value::string(QStringLiteral("secret too")), Value::integer(3)})}})},
    };
    return error;
}

class ExecutionErrorReporterTest : public ::testing::Test {
protected:
    ExecutionErrorReporterTest() { tracker.configure(QStringLiteral("1.2"), QStringLiteral("7"), ids); }

    QList<HandledErrorEvent> delivered() {
        reporter.waitUntilIdle();
        tracker.deliveryQueue().waitUntilIdle();
        QMutexLocker lock(&record->mutex);
        return record->events;
    }

    MemorySettings settings;
    DeviceIDProvider ids{settings, QStringLiteral("/nonexistent/machine-id")};
    std::shared_ptr<test::RecordedCrashReports> record = std::make_shared<test::RecordedCrashReports>();
    CrashReportTracker tracker{std::make_unique<test::RecordingCrashReportClient>(record)};
    ErrorReporter errors{tracker, [] {
                             return false;
                         }};
    ExecutionErrorReporter reporter{errors};
};

} // namespace

TEST_F(ExecutionErrorReporterTest, AFailedActionGivesOneReportWithCodesAndAllowedDetailsOnly) {
    reporter.entryRecorded(entry(RuleLoggerEventType::actionFinished,
                                 RuleExecutionOutcome::failed(reason("action_failed"), timeoutError())),
                           QStringLiteral("trigger.hotkey"));
    const QList<HandledErrorEvent> events = delivered();
    ASSERT_EQ(events.size(), 1);
    const HandledErrorEvent& event = events.first();
    EXPECT_EQ(event.error.localizedDescription, QStringLiteral("Rule action failed"));
    EXPECT_EQ(event.groupingHash,
              QStringLiteral("action:") + kActionKey + QStringLiteral(":action_process_timeout"));

    const TelemetryProperties tags = event.metadata.value(QStringLiteral("tags"));
    const TelemetryProperties expectedTags{
        {"error_scope", QStringLiteral("action")},
        {"reason", QStringLiteral("action_failed")},
        {"error_code", QStringLiteral("action_process_timeout")},
        {"component_key", kActionKey},
        {"component_kind", QStringLiteral("action")},
        {"operation", QStringLiteral("runShellScript")},
    };
    EXPECT_EQ(tags, expectedTags);
    const TelemetryProperties context = event.metadata.value(QStringLiteral("context"));
    const TelemetryProperties expectedContext{
        {"rule_id", QStringLiteral("22222222-2222-2222-2222-222222222222")},
        {"execution_id", QStringLiteral("33333333-3333-3333-3333-333333333333")},
        {"duration_ms", qint64(1250)},
        {"node_id", QStringLiteral("44444444-4444-4444-4444-444444444444")},
        {"component_instance_id", QStringLiteral("55555555-5555-5555-5555-555555555555")},
        {"component_index", qint64(2)},
    };
    EXPECT_EQ(context, expectedContext);

    const TelemetryProperties diagnostics = event.metadata.value(QStringLiteral("diagnostics"));
    EXPECT_EQ(diagnostics.value("error_message"), TelemetryValue(QStringLiteral("action_process_timeout")));
    EXPECT_EQ(diagnostics.value("error_domain"), TelemetryValue(QString()));
    EXPECT_EQ(diagnostics.value("error_code_numeric"), TelemetryValue(qint64(0)));
    const QJsonObject details =
        QJsonDocument::fromJson(std::get<QString>(diagnostics.value("error_details")).toUtf8()).object();
    EXPECT_EQ(details.keys(),
              (QStringList{"apiCalled", "componentIndex", "componentInstanceID", "componentKey",
                           "componentKind", "errorMessageRedacted", "errorType", "executionEvent",
                           "executionID", "nodeID", "operation", "request", "ruleID"}));
    EXPECT_EQ(details.value("operation").toString(), QStringLiteral("runShellScript"));
    EXPECT_EQ(details.value("apiCalled").toString(), QStringLiteral("posix_spawn"));
    EXPECT_EQ(details.value("errorType").toString(), QStringLiteral("mivo::RuleProcessError"));
    EXPECT_EQ(details.value("executionEvent").toString(), QStringLiteral("action_finished"));
    const QJsonObject request = details.value("request").toObject();
    EXPECT_EQ(request.value("text").toObject().value("length").toInt(), 6);
    EXPECT_TRUE(request.value("text").toObject().value("redacted").toBool());
    EXPECT_EQ(request.value("lines").toArray().at(0).toObject().value("length").toInt(), 10);
    EXPECT_EQ(request.value("lines").toArray().at(1).toInt(), 3);

    // Nothing of the user's content or paths leaves with the report.
    for (const TelemetryProperties& section : event.metadata) {
        for (const TelemetryValue& entryValue : section) {
            if (const QString* text = std::get_if<QString>(&entryValue)) {
                EXPECT_FALSE(text->contains(QStringLiteral("secret"))) << text->toStdString();
                EXPECT_FALSE(text->contains(QStringLiteral("/home/ann"))) << text->toStdString();
            }
        }
    }
}

TEST_F(ExecutionErrorReporterTest, OnlyFailedConditionsActionsAndRunsAreReported) {
    using Type = RuleLoggerEventType;
    const struct {
        const char* name;
        RuleLoggerStoredEntry entry;
    } silent[] = {
        {"condition not met",
         entry(Type::conditionEvaluated, RuleExecutionOutcome::succeeded(reason("condition_not_met")))},
        {"action with errors",
         entry(Type::actionFinished, RuleExecutionOutcome::completedWithErrors(reason("x")))},
        {"stopped action",
         entry(Type::actionFinished, RuleExecutionOutcome::stopped(reason("stopped_by_user")))},
        {"cancelled run",
         entry(Type::executionFinished, RuleExecutionOutcome::cancelled(reason("cancelled")))},
        {"failed start",
         entry(Type::actionStarted, RuleExecutionOutcome::failed(reason("x"), timeoutError()))},
        {"failed subscription", entry(Type::triggerSubscriptionFailed,
                                      RuleExecutionOutcome::failed(reason("trigger_subscription_failed")))},
    };
    for (const auto& c : silent) {
        EXPECT_FALSE(ExecutionErrorReporter::failureReport(c.entry)) << c.name;
        reporter.entryRecorded(c.entry, QStringLiteral("trigger.hotkey"));
    }
    EXPECT_TRUE(delivered().isEmpty());

    const auto condition = ExecutionErrorReporter::failureReport(
        entry(Type::conditionEvaluated, RuleExecutionOutcome::failed(reason("condition_evaluation_failed"))));
    ASSERT_TRUE(condition);
    EXPECT_EQ(condition->message, QStringLiteral("Rule condition failed"));
    EXPECT_EQ(condition->scope, QStringLiteral("condition"));
    EXPECT_EQ(condition->failureCode, QStringLiteral("condition_evaluation_failed"));
}

TEST_F(ExecutionErrorReporterTest, ARunFailureWithoutErrorOrItemFallsBackToTheTriggerKey) {
    const RuleLoggerStoredEntry failedRun = entry(RuleLoggerEventType::executionFinished,
                                                  RuleExecutionOutcome::failed(reason("run_failed")), false);
    reporter.entryRecorded(failedRun, TriggerKeys::systemWake);
    reporter.entryRecorded(failedRun, std::nullopt);
    const QList<HandledErrorEvent> events = delivered();
    ASSERT_EQ(events.size(), 2);
    // (The crash reporter's wrapper adds its own "error_details" to a report without one.)
    const auto failure = ExecutionErrorReporter::failureReport(failedRun);
    ASSERT_TRUE(failure);
    const CrashReportTracker::ContextMap expectedDiagnostics{
        {"error_message", QStringLiteral("run_failed")},
        {"error_domain", QString()},
        {"error_code_numeric", qint64(0)},
    };
    EXPECT_EQ(failure->diagnostics, expectedDiagnostics);
    EXPECT_EQ(failure->message, QStringLiteral("Rule execution failed"));
    EXPECT_EQ(events[0].groupingHash, QStringLiteral("execution:trigger.system.wake:run_failed"));
    EXPECT_EQ(events[0].metadata.value("tags").value("operation"), TelemetryValue(TriggerKeys::systemWake));
    EXPECT_FALSE(events[0].metadata.value("tags").contains("component_kind"));
    EXPECT_EQ(events[1].groupingHash, QStringLiteral("execution:execution:run_failed"));
    EXPECT_EQ(events[1].metadata.value("tags").value("operation"),
              TelemetryValue(QStringLiteral("run_failed")));
}

TEST_F(ExecutionErrorReporterTest, ErrorsWithoutUsableOperationOrEncodableDetails) {
    RuleLoggerErrorInfo error;
    error.type = QStringLiteral("T");
    error.domain = QStringLiteral("POSIX");
    error.code = 28;
    error.details = {
        {QStringLiteral("operation"), Value::string(QString())},
        {QStringLiteral("timeoutSeconds"), Value::number(std::numeric_limits<double>::infinity())}};
    const auto failure = ExecutionErrorReporter::failureReport(entry(
        RuleLoggerEventType::actionFinished, RuleExecutionOutcome::failed(reason("action_failed"), error)));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->failureCode, QStringLiteral("action_failed")) << "no stable code: the reason's code";
    EXPECT_EQ(failure->diagnostics.value("error_domain"), TelemetryValue(QStringLiteral("POSIX")));
    EXPECT_EQ(failure->diagnostics.value("error_code_numeric"), TelemetryValue(qint64(28)));
    EXPECT_FALSE(failure->diagnostics.contains("error_details")) << "an infinite number cannot be encoded";
    EXPECT_EQ(ExecutionErrorReporter::operationName(&error.details, kActionKey), kActionKey);
}

TEST_F(ExecutionErrorReporterTest, FailuresReachTheCrashReporterInOrder) {
    for (const char* code : {"first_failure", "second_failure"}) {
        reporter.entryRecorded(
            entry(RuleLoggerEventType::actionFinished, RuleExecutionOutcome::failed(reason(code))),
            std::nullopt);
    }
    const QList<HandledErrorEvent> events = delivered();
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[0].metadata.value("tags").value("error_code"),
              TelemetryValue(QStringLiteral("first_failure")));
    EXPECT_EQ(events[1].metadata.value("tags").value("error_code"),
              TelemetryValue(QStringLiteral("second_failure")));
}
