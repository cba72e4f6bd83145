#include "engine/reporting/execution_analytics.h"
#include "model/catalog/trigger_keys.h"
#include "model/qt_printers.h"
#include "platform/sim/memory_settings.h"
#include "platform/sim/simulated_clock.h"
#include "shared/analytics_tracker.h"
#include "shared/device_id_provider.h"
#include "shared/recording_telemetry_clients.h"

#include <gtest/gtest.h>

using namespace mivo;

namespace {

const QUuid kRule = QUuid::fromString(QStringLiteral("22222222-2222-2222-2222-222222222222"));
const QUuid kRun = QUuid::fromString(QStringLiteral("33333333-3333-3333-3333-333333333333"));
const QUuid kNode = QUuid::fromString(QStringLiteral("44444444-4444-4444-4444-444444444444"));
const QString kRuleText = QStringLiteral("22222222-2222-2222-2222-222222222222");
const QString kRunText = QStringLiteral("33333333-3333-3333-3333-333333333333");

RuleLoggerReason reason(const char* code) { return RuleLoggerReason{QString::fromLatin1(code), {}}; }

RuleLoggerStoredEntry entry(RuleLoggerEventType type, RuleLoggerExecutionResult result,
                            std::optional<RuleLoggerItem> item = std::nullopt) {
    RuleLoggerStoredEntry made;
    made.execution = RuleLoggerExecutionRecord{kRun, 1, type, QStringLiteral("execution")};
    made.rule = RuleLoggerRuleReference{kRule, QStringLiteral("Wake up")};
    made.item = std::move(item);
    made.result = std::move(result);
    return made;
}

RuleLoggerItem item(RuleLoggerItemKind kind, const char* key, std::optional<qint64> index = std::nullopt) {
    return RuleLoggerItem{.kind = kind, .nodeID = kNode, .key = QString::fromLatin1(key), .index = index};
}

class ExecutionAnalyticsTest : public ::testing::Test {
protected:
    ExecutionAnalyticsTest() { tracker.configure(false, QStringLiteral("1.2"), QStringLiteral("42"), ids); }

    QList<std::pair<QString, TelemetryProperties>> tracked() {
        tracker.deliveryQueue().waitUntilIdle();
        QMutexLocker lock(&record->mutex);
        return record->events;
    }
    QStringList trackedNames() {
        QStringList names;
        for (const auto& [name, properties] : tracked()) {
            names.append(name);
        }
        return names;
    }

    SimulatedClock clock;
    MemorySettings settings;
    DeviceIDProvider ids{settings, QStringLiteral("/nonexistent/machine-id")};
    std::shared_ptr<test::RecordedAnalytics> record = std::make_shared<test::RecordedAnalytics>();
    AnalyticsTracker tracker{std::make_unique<test::RecordingAnalyticsClient>(record), clock};
    ExecutionAnalytics analytics{tracker};
};

} // namespace

TEST_F(ExecutionAnalyticsTest, AReceivedTriggerStartsTheRun) {
    analytics.entryRecorded(entry(RuleLoggerEventType::triggerReceived,
                                  RuleLoggerExecutionResult::finished(
                                      RuleExecutionOutcome::succeeded(reason("trigger_received")), 12),
                                  item(RuleLoggerItemKind::trigger, TriggerKeys::systemWake.data())),
                            std::nullopt);
    const TelemetryProperties common{
        {"rule_id", kRuleText},
        {"execution_id", kRunText},
        {"component_key", TriggerKeys::systemWake},
        {"outcome", QStringLiteral("succeeded")},
        {"component_kind", QStringLiteral("trigger")},
        {"node_id", QStringLiteral("44444444-4444-4444-4444-444444444444")},
    };
    TelemetryProperties started = common;
    started.insert("duration_ms", qint64(0));
    started.insert("reason", QStringLiteral("running"));
    TelemetryProperties received = common;
    received.insert("duration_ms", qint64(12));
    received.insert("reason", QStringLiteral("trigger_received"));
    const QList<std::pair<QString, TelemetryProperties>> expected{
        {QStringLiteral("Execution - Started"), started},
        {QStringLiteral("Execution - Trigger Received"), received},
    };
    EXPECT_EQ(tracked(), expected);
}

TEST_F(ExecutionAnalyticsTest, EntriesGiveTheEventsOfTheirOutcome) {
    using Type = RuleLoggerEventType;
    using Result = RuleLoggerExecutionResult;
    const auto finished = [](RuleExecutionOutcome outcome) {
        return Result::finished(std::move(outcome), 30);
    };
    RuleLoggerErrorInfo timeout;
    timeout.stableCode = QStringLiteral("action_process_timeout");
    const RuleLoggerItem condition = item(RuleLoggerItemKind::condition, "frontmostApplication", 1);
    const RuleLoggerItem action = item(RuleLoggerItemKind::action, "action.script.shell", 2);
    const struct {
        const char* name;
        RuleLoggerStoredEntry entry;
        QStringList events;
    } cases[] = {
        {"condition passed",
         entry(Type::conditionEvaluated,
               finished(RuleExecutionOutcome::succeeded(reason("condition_passed"))), condition),
         {"Execution - Condition Passed"}},
        {"condition not met",
         entry(Type::conditionEvaluated,
               finished(RuleExecutionOutcome::succeeded(reason("condition_not_met"))), condition),
         {"Execution - Condition Skipped"}},
        {"stopped condition",
         entry(Type::conditionEvaluated, finished(RuleExecutionOutcome::stopped(reason("x"))), condition),
         {}},
        {"unreached item",
         entry(Type::itemStatusChanged, Result::item(RuleExecutionItemStatus::notReached), action),
         {"Execution - Component Skipped"}},
        {"failed item",
         entry(Type::itemStatusChanged, Result::item(RuleExecutionItemStatus::failed), action),
         {}},
        {"started action", entry(Type::actionStarted, Result::running(), action), {}},
        {"action with errors",
         entry(Type::actionFinished, finished(RuleExecutionOutcome::completedWithErrors(reason("x"))),
               action),
         {"Execution - Action Failed"}},
        {"cancelled action",
         entry(Type::actionFinished, finished(RuleExecutionOutcome::cancelled(reason("x"))), action),
         {"Execution - Action Cancelled"}},
        {"stopped run",
         entry(Type::executionFinished, finished(RuleExecutionOutcome::stopped(reason("stopped_by_user")))),
         {"Execution - Stopped", "Execution - Finished"}},
        {"run still running", entry(Type::executionFinished, Result::running()), {}},
    };
    for (const auto& c : cases) {
        {
            QMutexLocker lock(&record->mutex);
            record->events.clear();
        }
        analytics.entryRecorded(c.entry, QStringLiteral("trigger.hotkey"));
        EXPECT_EQ(trackedNames(), c.events) << c.name;
    }
}

TEST_F(ExecutionAnalyticsTest, PropertiesCarryCodesAndTheRunsTriggerKey) {
    using Type = RuleLoggerEventType;
    RuleLoggerErrorInfo timeout;
    timeout.stableCode = QStringLiteral("action_process_timeout");
    analytics.entryRecorded(entry(Type::actionFinished,
                                  RuleLoggerExecutionResult::finished(
                                      RuleExecutionOutcome::failed(reason("action_failed"), timeout), 40),
                                  item(RuleLoggerItemKind::action, "action.script.shell", 2)),
                            QStringLiteral("trigger.hotkey"));
    analytics.entryRecorded(
        entry(Type::executionFinished, RuleLoggerExecutionResult::finished(
                                           RuleExecutionOutcome::stopped(reason("stopped_by_user")), 900)),
        QStringLiteral("trigger.hotkey"));
    analytics.entryRecorded(entry(Type::itemStatusChanged,
                                  RuleLoggerExecutionResult::item(RuleExecutionItemStatus::notReached),
                                  item(RuleLoggerItemKind::action, "action.control.delay")),
                            std::nullopt);
    // A run the logger does not track, ending without an item, has no component key.
    analytics.entryRecorded(
        entry(Type::executionFinished,
              RuleLoggerExecutionResult::finished(RuleExecutionOutcome::succeeded(reason("x")), 5)),
        std::nullopt);

    const auto events = tracked();
    ASSERT_EQ(events.size(), 4);
    const TelemetryProperties failedAction{
        {"rule_id", kRuleText},
        {"execution_id", kRunText},
        {"component_key", QStringLiteral("action.script.shell")},
        {"duration_ms", qint64(40)},
        {"outcome", QStringLiteral("failed")},
        {"reason", QStringLiteral("action_process_timeout")},
        {"error_code", QStringLiteral("action_process_timeout")},
        {"component_kind", QStringLiteral("action")},
        {"node_id", QStringLiteral("44444444-4444-4444-4444-444444444444")},
        {"component_index", qint64(2)},
    };
    EXPECT_EQ(events[0], std::pair(QStringLiteral("Execution - Action Failed"), failedAction));
    const TelemetryProperties stoppedRun{
        {"rule_id", kRuleText},
        {"execution_id", kRunText},
        {"component_key", QStringLiteral("trigger.hotkey")},
        {"duration_ms", qint64(900)},
        {"outcome", QStringLiteral("stopped")},
        {"reason", QStringLiteral("stopped_by_user")},
        {"component_kind", QStringLiteral("trigger")},
    };
    EXPECT_EQ(events[1], std::pair(QStringLiteral("Execution - Stopped"), stoppedRun));
    EXPECT_EQ(events[2], std::pair(QStringLiteral("Execution - Finished"), stoppedRun));
    EXPECT_EQ(events[3].first, QStringLiteral("Execution - Component Skipped"));
    EXPECT_EQ(events[3].second.value("outcome"), TelemetryValue(QStringLiteral("unknown")));
    EXPECT_EQ(events[3].second.value("reason"), TelemetryValue(QStringLiteral("not_reached")));
    EXPECT_EQ(events[3].second.value("duration_ms"), TelemetryValue(qint64(0)));
}
