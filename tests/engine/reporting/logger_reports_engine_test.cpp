#include "engine/logging/rule_logger.h"
#include "engine/reporting/execution_analytics.h"
#include "engine/reporting/execution_error_reporter.h"
#include "model/catalog/trigger_keys.h"
#include "model/qt_printers.h"
#include "platform/notification_hub.h"
#include "platform/sim/memory_settings.h"
#include "platform/sim/simulated_clock.h"
#include "shared/analytics_tracker.h"
#include "shared/device_id_provider.h"
#include "shared/recording_telemetry_clients.h"
#include "support/task_helpers.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace mivo;

namespace {

const QUuid kRun = QUuid::fromString(QStringLiteral("33333333-3333-3333-3333-333333333333"));

RuleLoggerEntry entry(RuleLoggerEventType type, RuleLoggerExecutionResult result,
                      std::optional<RuleLoggerItem> item = std::nullopt) {
    RuleLoggerEntry made;
    made.timestamp = QDateTime(QDate(2025, 3, 14), QTime(9, 26, 53), Qt::UTC);
    made.executionID = kRun;
    made.type = type;
    made.rule = RuleLoggerRuleReference{
        QUuid::fromString(QStringLiteral("22222222-2222-2222-2222-222222222222")), QStringLiteral("Wake up")};
    made.item = std::move(item);
    made.result = std::move(result);
    return made;
}

} // namespace

// The logger hands every entry to both, with the key of the trigger that started the run.
TEST(LoggerReportsTest, ARunsFailureReachesAnalyticsAndTheCrashReporterUnderItsTriggersKey) {
    QTemporaryDir root;
    SimulatedClock clock;
    NotificationHub hub;
    MemorySettings settings;
    DeviceIDProvider ids{settings, QStringLiteral("/nonexistent/machine-id")};
    auto events = std::make_shared<test::RecordedAnalytics>();
    AnalyticsTracker tracker{std::make_unique<test::RecordingAnalyticsClient>(events), clock};
    tracker.configure(false, QStringLiteral("1.2"), QStringLiteral("42"), ids);
    auto reports = std::make_shared<test::RecordedCrashReports>();
    CrashReportTracker crashes{std::make_unique<test::RecordingCrashReportClient>(reports)};
    crashes.configure(QStringLiteral("1.2"), QStringLiteral("42"), ids);
    ErrorReporter errors{crashes, [] {
                             return false;
                         }};
    ExecutionAnalytics analytics{tracker};
    ExecutionErrorReporter reporter{errors};
    {
        RuleLoggerConfiguration configuration;
        configuration.directory = root.filePath(QStringLiteral("Logs"));
        RuleLogger logger(configuration, clock, hub, &analytics, &reporter);
        const RuleLoggerReason started{QStringLiteral("trigger_received"), {}};
        test::runTask(logger.record(
            entry(RuleLoggerEventType::executionStarted, RuleLoggerExecutionResult::running())));
        test::runTask(logger.record(
            entry(RuleLoggerEventType::triggerReceived,
                  RuleLoggerExecutionResult::finished(RuleExecutionOutcome::succeeded(started), 3),
                  RuleLoggerItem{.kind = RuleLoggerItemKind::trigger, .key = TriggerKeys::systemWake})));
        test::runTask(logger.record(entry(
            RuleLoggerEventType::executionFinished,
            RuleLoggerExecutionResult::finished(
                RuleExecutionOutcome::failed(RuleLoggerReason{QStringLiteral("action_failed"), {}}), 80))));
    }
    reporter.waitUntilIdle();
    crashes.deliveryQueue().waitUntilIdle();
    tracker.deliveryQueue().waitUntilIdle();

    QStringList names;
    for (const auto& [name, properties] : events->events) {
        names.append(name);
        EXPECT_EQ(properties.value("component_key"), TelemetryValue(TriggerKeys::systemWake))
            << name.toStdString();
    }
    EXPECT_EQ(names, (QStringList{"Execution - Started", "Execution - Trigger Received", "Execution - Failed",
                                  "Execution - Finished"}));
    ASSERT_EQ(reports->events.size(), 1);
    EXPECT_EQ(reports->events[0].groupingHash, QStringLiteral("execution:trigger.system.wake:action_failed"));
}
