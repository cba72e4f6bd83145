#include "engine/status/rule_execution_status_store.h"
#include "model/catalog/trigger_keys.h"
#include "model/qt_printers.h"
#include "model/schema/value_formatting.h"
#include "platform/sim/memory_settings.h"
#include "platform/sim/simulated_clock.h"
#include "shared/analytics_tracker.h"
#include "shared/device_id_provider.h"
#include "shared/recording_telemetry_clients.h"
#include "ui/app_state/app_window_lifecycle_coordinator.h"
#include "ui/editor/rule_execution_status_button.h"
#include "ui/logs/execution_log_window_coordinator.h"
#include "widgets/controls/instant_tooltip.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace mivo {
namespace {

const QUuid kRule = QUuid::fromString(QStringLiteral("{AAAAAAAA-1111-4111-8111-111111111111}"));
const QUuid kRun = QUuid::fromString(QStringLiteral("{BBBBBBBB-1111-4111-8111-111111111111}"));
const QDateTime kStarted(QDate(2025, 3, 14), QTime(9, 26, 50), Qt::UTC);
const QDateTime kCompleted(QDate(2025, 3, 14), QTime(9, 26, 53), Qt::UTC);

QString timeText(const QDateTime& instant) {
    return formatDateValue(instant, RuleValueDisplay::dateTimePicker);
}

class RuleExecutionStatusButtonTest : public ::testing::Test {
protected:
    RuleExecutionStatusButtonTest() {
        tracker.configure(false, QStringLiteral("1"), QStringLiteral("1"), ids);
        host.resize(400, 40);
        host.show();
    }

    std::unique_ptr<RuleExecutionStatusButton> makeButton(bool inspectionAvailable = false) {
        auto button = std::make_unique<RuleExecutionStatusButton>(
            kRule,
            RuleExecutionStatusButton::Services{store, logWindow, tracker, clock,
                                                [this] {
                                                    ++openWindowCalls;
                                                    order.append(QStringLiteral("open window"));
                                                }},
            &host);
        button->setInspectionAvailable(inspectionAvailable);
        button->adjustSize();
        return button;
    }
    void complete(RuleExecutionOutcome outcome, std::optional<qint64> durationMs,
                  RuleLoggerPersistenceStatus persistence = RuleLoggerPersistenceStatus::complete) {
        store.storeCompletedExecution(
            RuleLoggerCompletedExecution{kRule,
                                         kRun,
                                         kStarted,
                                         kCompleted,
                                         RuleLoggerExecutionResult::finished(std::move(outcome), durationMs),
                                         {},
                                         persistence},
            {});
    }
    QStringList events() {
        tracker.deliveryQueue().waitUntilIdle();
        QMutexLocker lock(&record->mutex);
        QStringList names;
        for (const auto& [name, properties] : record->events) {
            names.append(name);
        }
        return names;
    }

    QTemporaryDir dir;
    MemorySettings settings;
    SimulatedClock clock;
    DeviceIDProvider ids{settings, dir.filePath(QStringLiteral("machine-id"))};
    std::shared_ptr<test::RecordedAnalytics> record = std::make_shared<test::RecordedAnalytics>();
    AnalyticsTracker tracker{std::make_unique<test::RecordingAnalyticsClient>(record), clock};
    RuleExecutionStatusStore store;
    AppWindowLifecycleCoordinator lifecycle;
    ExecutionLogWindowCoordinator logWindow{lifecycle};
    QWidget host;
    int openWindowCalls = 0;
    QStringList order;
};

const RuleLoggerReason kReason{QStringLiteral("all_steps_completed"), {}};

TEST_F(RuleExecutionStatusButtonTest, ARuleThatNeverRanShowsNothingAndTakesNoClick) {
    auto button = makeButton(true);
    EXPECT_FALSE(button->isVisible());
    EXPECT_FALSE(button->content());
    EXPECT_EQ(button->sizeHint(), QSize(0, 0));
    button->click();
    EXPECT_EQ(openWindowCalls, 0);
    EXPECT_FALSE(store.inspection());
    EXPECT_TRUE(events().isEmpty());
}

TEST_F(RuleExecutionStatusButtonTest, ARunningDelayShowsItsTextAndRepeatsItInTheTooltip) {
    auto button = makeButton();
    store.beginExecution(kRule, kRun, kStarted, {});
    store.updateItemStatus(
        kRule, kRun, RuleExecutionActivityPhase::delaying(1.5, RuleExecutionDurationUnit::minutes),
        RuleExecutionItemID{QUuid::createUuid(), QUuid::createUuid()}, RuleExecutionItemStatus::delaying);
    ASSERT_TRUE(button->content());
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(button->content()->presentation.text, "Delaying for 1.5 minutes");
    EXPECT_EQ(button->content()->symbolName(), "clock");
    EXPECT_EQ(button->content()->tooltipLines,
              (QStringList{"Status: Delaying", "Started at " + timeText(kStarted), "Delaying for 1.5 minutes",
                           "Click to view logs"}));
    EXPECT_GT(button->sizeHint().width(), 40);
}

TEST_F(RuleExecutionStatusButtonTest, TheStatusLineCarriesTheDurationOfASucceededRunOnly) {
    auto button = makeButton();
    struct Row {
        RuleExecutionOutcome outcome;
        std::optional<qint64> duration;
        QString statusLine;
    };
    const std::vector<Row> rows = {
        {RuleExecutionOutcome::succeeded(kReason), 0, "Status: Succeeded · 0 ms"},
        {RuleExecutionOutcome::succeeded(kReason), -4, "Status: Succeeded · 0 ms"},
        {RuleExecutionOutcome::succeeded(kReason), std::nullopt, "Status: Succeeded"},
        {RuleExecutionOutcome::completedWithErrors(kReason), 250, "Status: Completed with errors · 250 ms"},
        {RuleExecutionOutcome::failed(kReason), 250, "Status: Failed"},
    };
    for (const Row& row : rows) {
        store.reset();
        complete(row.outcome, row.duration);
        ASSERT_TRUE(button->content());
        EXPECT_EQ(button->content()->tooltipLines,
                  (QStringList{row.statusLine, "Started at " + timeText(kStarted),
                               "Last executed: " + timeText(kCompleted), "Click to view logs"}));
    }
    EXPECT_EQ(button->content()->presentation.text, "Failed at " + timeText(kCompleted));
    EXPECT_EQ(button->content()->symbolName(), "xmark.circle");
}

TEST_F(RuleExecutionStatusButtonTest, APartlySavedLogLeadsTheTooltip) {
    auto button = makeButton();
    complete(RuleExecutionOutcome::succeeded(kReason), 5, RuleLoggerPersistenceStatus::incomplete);
    ASSERT_TRUE(button->content());
    EXPECT_EQ(button->content()->tooltipLines.first(), "Some log entries could not be saved.");
    EXPECT_EQ(button->content()->tooltipLines.size(), 5);
}

TEST_F(RuleExecutionStatusButtonTest, WithoutInspectionAClickOnlyOpensTheLogsOnTheRun) {
    auto button = makeButton(false);
    complete(RuleExecutionOutcome::succeeded(kReason), 5);
    button->adjustSize();
    QTest::mouseClick(button.get(), Qt::LeftButton, {}, button->rect().center());
    EXPECT_EQ(events(), QStringList{"Canvas - Click Execution Logs"});
    {
        QMutexLocker lock(&record->mutex);
        const TelemetryProperties& properties = record->events.first().second;
        EXPECT_EQ(std::get<QString>(properties.value("source")), "status_button");
        EXPECT_EQ(std::get<QString>(properties.value("rule_id")), "AAAAAAAA-1111-4111-8111-111111111111");
        EXPECT_EQ(std::get<QString>(properties.value("execution_id")),
                  "BBBBBBBB-1111-4111-8111-111111111111");
    }
    EXPECT_FALSE(store.inspection());
    EXPECT_EQ(logWindow.scope(), ExecutionLogScope::execution(kRun));
    EXPECT_TRUE(logWindow.isOpenRequestPending());
    EXPECT_EQ(openWindowCalls, 1);
}

TEST_F(RuleExecutionStatusButtonTest, WithInspectionAClickInspectsFirstAndThenOpensTheLogs) {
    auto button = makeButton(true);
    complete(RuleExecutionOutcome::succeeded(kReason), 5);
    ASSERT_TRUE(button->content()->showsText);
    QObject::connect(&store, &RuleExecutionStatusStore::changed, [&](RuleExecutionStatusStore::Field field) {
        if (field == RuleExecutionStatusStore::Field::inspection) {
            order.append(QStringLiteral("inspect"));
        }
    });
    QObject::connect(&logWindow, &ExecutionLogWindowCoordinator::scopeChanged,
                     [&] { order.append(QStringLiteral("scope")); });
    button->click();
    EXPECT_EQ(events(), (QStringList{"Canvas - Click Inspect Mode", "Canvas - Click Execution Logs"}));
    {
        QMutexLocker lock(&record->mutex);
        EXPECT_EQ(std::get<QString>(record->events.first().second.value("entry_point")), "status_button");
    }
    EXPECT_EQ(order, (QStringList{"inspect", "scope", "open window"}));
    ASSERT_TRUE(store.inspection());
    EXPECT_EQ(store.inspection()->executionID, kRun);
    // While this rule is inspected the symbol stands alone.
    EXPECT_FALSE(button->content()->showsText);
    EXPECT_EQ(button->sizeHint().width(), 16);
}

// A refused trigger leads over the last run, which stays within a click; a live run leads over
// the refusal. A narrow header cuts the refusal short, never down to the run's status word.
TEST_F(RuleExecutionStatusButtonTest, ARefusedTriggerLeadsOverTheLastRunButNotOverALiveOne) {
    auto button = makeButton(false);
    complete(RuleExecutionOutcome::succeeded(kReason), 5);
    const QString refused =
        QStringLiteral("This rule won\u2019t run: The global hotkey could not be registered.");
    store.setTriggerFailures(
        {{kRule, RuleTriggerArmingFailure{TriggerKeys::inputHotKeyPressed,
                                          QStringLiteral("hotkey_registration_failed"),
                                          QStringLiteral("The global hotkey could not be "
                                                         "registered.")}}});
    ASSERT_TRUE(button->content());
    EXPECT_EQ(button->content()->presentation.text, refused);
    EXPECT_EQ(button->content()->symbolName(), "xmark.circle");
    EXPECT_EQ(button->content()->tooltipLines,
              (QStringList{refused, "Status: Succeeded · 5 ms", "Started at " + timeText(kStarted),
                           "Last executed: " + timeText(kCompleted), "Click to view logs"}));
    button->resize(120, button->height());
    EXPECT_TRUE(button->displayedText().startsWith(QStringLiteral("This rule")))
        << button->displayedText().toStdString();
    button->click();
    EXPECT_EQ(logWindow.scope(), ExecutionLogScope::execution(kRun));
    EXPECT_EQ(openWindowCalls, 1);

    const QUuid live = QUuid::createUuid();
    store.beginExecution(kRule, live, kCompleted, {});
    EXPECT_EQ(button->content()->presentation.key, RuleExecutionStatusKey::running);
    EXPECT_EQ(button->content()->executionID, live);
    EXPECT_EQ(button->content()->tooltipLines.first(), refused);
}

namespace {

/// Counts the paints an object receives.
class StatusButtonPaints final : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

} // namespace

TEST_F(RuleExecutionStatusButtonTest, ChangesAreDrawnOnceWhenTheirFrameEnds) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    auto button = makeButton();
    // The host has no layout to size it.
    button->resize(200, 20);
    StatusButtonPaints counter;
    button->installEventFilter(&counter);
    const auto paintsAfterTheLoopTurned = [&] {
        QCoreApplication::processEvents();
        return counter.paints;
    };
    store.beginExecution(kRule, kRun, kStarted, {});
    EXPECT_EQ(paintsAfterTheLoopTurned(), 1) << "the first change is drawn at once";
    // The run ends within the frame: what the button says follows at once, its drawing waits.
    complete(RuleExecutionOutcome::succeeded(kReason), 3);
    store.removeActivity(kRule, kRun);
    ASSERT_TRUE(button->content());
    EXPECT_EQ(button->content()->presentation.key, RuleExecutionStatusKey::succeeded);
    EXPECT_EQ(paintsAfterTheLoopTurned(), 1);
    clock.advance(std::chrono::milliseconds(16));
    EXPECT_EQ(paintsAfterTheLoopTurned(), 2) << "the frame's change is drawn when it ends";
    clock.advance(std::chrono::milliseconds(16));
    EXPECT_EQ(paintsAfterTheLoopTurned(), 2) << "a frame without a change draws nothing";
    // Once the button shows something, a change is drawn when the frame it comes in ends: a run
    // that ends within it is drawn once, as it ended.
    const QUuid next = QUuid::createUuid();
    store.beginExecution(kRule, next, kCompleted.addSecs(1), {});
    EXPECT_EQ(paintsAfterTheLoopTurned(), 2);
    store.storeCompletedExecution(RuleLoggerCompletedExecution{kRule,
                                                               next,
                                                               kCompleted.addSecs(1),
                                                               kCompleted.addSecs(2),
                                                               RuleLoggerExecutionResult::finished(
                                                                   RuleExecutionOutcome::failed(kReason), 4),
                                                               {},
                                                               RuleLoggerPersistenceStatus::complete},
                                  {});
    store.removeActivity(kRule, next);
    EXPECT_EQ(paintsAfterTheLoopTurned(), 2);
    clock.advance(std::chrono::milliseconds(16));
    EXPECT_EQ(paintsAfterTheLoopTurned(), 3);
    EXPECT_EQ(button->content()->executionID, next);
    EXPECT_EQ(button->content()->presentation.key, RuleExecutionStatusKey::failed);
    clock.advance(std::chrono::milliseconds(16));
    EXPECT_EQ(paintsAfterTheLoopTurned(), 3);
    // What the button says follows at once when asked.
    store.beginExecution(kRule, QUuid::createUuid(), kCompleted.addSecs(3), {});
    EXPECT_EQ(button->content()->presentation.key, RuleExecutionStatusKey::running);
}

// While its window is hidden the button makes nothing of a run (no frame, no texts); it shows how
// the run ended as soon as it shows again.
TEST_F(RuleExecutionStatusButtonTest, AButtonNotShownWaitsUntilItShows) {
    auto button = makeButton();
    button->resize(400, 20);
    store.beginExecution(kRule, kRun, kStarted, {});
    const QString running = button->displayedText();
    ASSERT_FALSE(running.isEmpty());
    clock.advance(std::chrono::milliseconds(16));
    host.hide();
    const std::size_t timers = clock.pendingTimerCount();
    complete(RuleExecutionOutcome::succeeded(kReason), 3);
    store.removeActivity(kRule, kRun);
    EXPECT_EQ(clock.pendingTimerCount(), timers) << "no frame starts while hidden";
    EXPECT_EQ(button->displayedText(), running);
    host.show();
    EXPECT_TRUE(button->displayedText().contains(timeText(kCompleted)))
        << button->displayedText().toStdString();
    ASSERT_TRUE(button->content());
    EXPECT_EQ(button->content()->presentation.key, RuleExecutionStatusKey::succeeded);
}

// Runs that start and end within a frame of the last redraw make no texts until it ends: then
// the button shows the last of them, as it would have had each been shown.
TEST_F(RuleExecutionStatusButtonTest, RunsWithinAFrameShowTheLastOneWhenItEnds) {
    auto button = makeButton();
    button->resize(400, 20);
    store.beginExecution(kRule, kRun, kStarted, {});
    const QString running = button->displayedText();
    EXPECT_FALSE(running.isEmpty());
    complete(RuleExecutionOutcome::failed(kReason), 3);
    store.removeActivity(kRule, kRun);
    const QUuid last = QUuid::createUuid();
    const QDateTime lastEnd = kCompleted.addSecs(60);
    store.beginExecution(kRule, last, kCompleted, {});
    store.storeCompletedExecution(
        RuleLoggerCompletedExecution{
            kRule,
            last,
            kCompleted,
            lastEnd,
            RuleLoggerExecutionResult::finished(RuleExecutionOutcome::succeeded(kReason), 4),
            {},
            RuleLoggerPersistenceStatus::complete},
        {});
    store.removeActivity(kRule, last);
    EXPECT_EQ(button->displayedText(), running) << "nothing is made before the frame ends";
    clock.advance(std::chrono::milliseconds(16));
    const QString shown = button->displayedText();
    ASSERT_TRUE(button->content());
    EXPECT_EQ(button->content()->executionID, last);
    EXPECT_EQ(button->content()->presentation.key, RuleExecutionStatusKey::succeeded);
    EXPECT_EQ(shown, button->content()->presentation.text);
    EXPECT_TRUE(shown.contains(timeText(lastEnd))) << shown.toStdString();
    EXPECT_EQ(button->content()->tooltipLines,
              (QStringList{"Status: Succeeded · 4 ms", "Started at " + timeText(kCompleted),
                           "Last executed: " + timeText(lastEnd), "Click to view logs"}));
    button->click();
    EXPECT_EQ(logWindow.scope(), ExecutionLogScope::execution(last));
}

TEST_F(RuleExecutionStatusButtonTest, HoverMarksTheRuleAndGoingAwayClearsIt) {
    auto button = makeButton();
    complete(RuleExecutionOutcome::succeeded(kReason), 5);
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(button.get(), &enter);
    EXPECT_EQ(store.hoveredRuleID(), kRule);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button.get(), &leave);
    EXPECT_EQ(store.hoveredRuleID(), std::nullopt);

    QApplication::sendEvent(button.get(), &enter);
    EXPECT_EQ(store.hoveredRuleID(), kRule);
    button.reset();
    EXPECT_EQ(store.hoveredRuleID(), std::nullopt);
}

} // namespace
} // namespace mivo
