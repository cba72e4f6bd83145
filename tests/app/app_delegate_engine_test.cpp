#include "app/app_delegate.h"
#include "platform/async_event.h"
#include "shared/analytics_tracker.h"
#include "store/store_test_support.h"
#include "support/task_helpers.h"

#include <gtest/gtest.h>

namespace mivo::test {
namespace {

using Choice = AppDelegate::FinalSaveChoice;
using Source = AppDelegate::QuitSource;
using Reply = AppDelegate::TerminateReply;

RuleFile fileWith(std::vector<AutomationRule> rules) {
    RuleFile file;
    file.schemaVersion = RuleFile::kSupportedSchemaVersion;
    file.rules = std::move(rules);
    return file;
}

/// The delegate over a store on a fake repository and the simulated clock, with the user's
/// answers, messages and the exit recorded.
class AppDelegateTest : public ::testing::Test {
protected:
    AppDelegateTest() { repository.stored.file = fileWith({validRule(10)}); }

    ~AppDelegateTest() override {
        delegate.reset();
        analytics.deliveryQueue().waitUntilIdle();
        crashReports.deliveryQueue().waitUntilIdle();
    }

    void launch() {
        harness.makeStore(repository);
        AppDelegate::Hooks hooks;
        hooks.askAfterFailedSave = [this](QString message, CancellationToken token) {
            return ask(std::move(message), std::move(token));
        };
        hooks.inform = [this](QString message) {
            informed.push_back(message);
        };
        hooks.printError = [this](QString message) {
            printed.push_back(message);
        };
        hooks.exit = [this](int code) {
            exits.push_back(code);
        };
        delegate = std::make_unique<AppDelegate>(
            harness.store(),
            AppDelegate::Telemetry{analytics, crashReports, deviceIDs, QStringLiteral("1.2"), {}},
            std::move(hooks));
        delegate->didFinishLaunching();
        settle();
    }

    QCoro::Task<Choice> ask(QString message, CancellationToken token) {
        questions.push_back(message);
        const AsyncEvent answered = answer;
        co_await answered.wait(token);
        co_return choice;
    }

    void answerWith(Choice value) {
        choice = value;
        AsyncEvent answered = answer;
        answer = AsyncEvent();
        answered.set();
        settle();
    }

    /// Runs what is due now and the queued calls.
    void settle() {
        for (int turn = 0; turn < 5; ++turn) {
            harness.sim.clock.runDue();
            QCoreApplication::processEvents();
        }
    }

    bool exited() {
        return detail::spinUntil(
            [this] {
                harness.sim.clock.runDue();
                return !exits.empty();
            },
            5000ms);
    }

    QStringList eventNames() {
        analytics.deliveryQueue().waitUntilIdle();
        QMutexLocker lock(&recorded->mutex);
        QStringList names;
        for (const auto& event : recorded->events) {
            names.append(event.first);
        }
        return names;
    }

    StoreHarness harness;
    MemoryRuleRepository repository;
    std::shared_ptr<RecordedAnalytics> recorded = std::make_shared<RecordedAnalytics>();
    AnalyticsTracker analytics{std::make_unique<RecordingAnalyticsClient>(recorded), harness.sim.clock};
    CrashReportTracker crashReports{
        std::make_unique<RecordingCrashReportClient>(std::make_shared<RecordedCrashReports>())};
    MemorySettings deviceSettings;
    DeviceIDProvider deviceIDs{deviceSettings, QStringLiteral("/nonexistent/machine-id")};
    std::unique_ptr<AppDelegate> delegate;

    AsyncEvent answer;
    Choice choice = Choice::quitAnyway;
    QStringList questions;
    QStringList informed;
    QStringList printed;
    std::vector<int> exits;
};

TEST_F(AppDelegateTest, AQuitDuringTheInitialLoadWaitsForItThenSavesAndQuits) {
    repository.loadGate = AsyncEvent();
    launch();
    ASSERT_TRUE(delegate->hasLoadTask());

    EXPECT_EQ(delegate->applicationShouldTerminate(Source::request), Reply::later);
    settle();
    EXPECT_TRUE(repository.saves.empty());
    EXPECT_TRUE(exits.empty());

    repository.loadGate->set();
    ASSERT_TRUE(exited());
    EXPECT_EQ(exits, std::vector<int>{0});
    ASSERT_EQ(repository.saves.size(), 1u);
    EXPECT_EQ(repository.saves[0].rules.size(), 1u);
    EXPECT_EQ(harness.runtime.shutdowns, 1);
    EXPECT_TRUE(delegate->isTerminatingAfterShutdown());
    EXPECT_EQ(eventNames(), (QStringList{"App - Launched", "App - Terminated"}));
}

TEST_F(AppDelegateTest, ASignalDuringTheInitialLoadQuitsAtOnceWithNothingSaved) {
    repository.loadGate = AsyncEvent();
    launch();
    EXPECT_EQ(delegate->applicationShouldTerminate(Source::signal), Reply::later);
    ASSERT_TRUE(exited());
    EXPECT_EQ(exits, std::vector<int>{0});
    EXPECT_TRUE(repository.saves.empty());
    EXPECT_TRUE(delegate->quitBeforeInitialLoad());
    EXPECT_EQ(eventNames(), (QStringList{"App - Launched", "App - Terminated"}));

    // Once the load is over, a signal waits for nothing but the final save.
    repository.loadGate->set();
    settle();
    EXPECT_TRUE(repository.saves.empty());
    EXPECT_EQ(delegate->applicationShouldTerminate(Source::signal), Reply::now);
}

TEST_F(AppDelegateTest, TheFinalSaveHoldsAnEditMadeJustBeforeTheQuit) {
    launch();
    const QUuid ruleID = harness.store().rules().front().id;
    ASSERT_TRUE(harness.store().renameRule(ruleID, QStringLiteral("Renamed")));
    EXPECT_EQ(delegate->applicationShouldTerminate(Source::signal), Reply::later);
    ASSERT_TRUE(exited());
    ASSERT_FALSE(repository.saves.empty());
    EXPECT_EQ(repository.saves.back().rules.front().title, QStringLiteral("Renamed"));
    EXPECT_EQ(exits, std::vector<int>{0});
}

TEST_F(AppDelegateTest, ASecondQuitSupersedesTheFirstAndTheProcessEndsOnce) {
    repository.loadGate = AsyncEvent();
    launch();
    EXPECT_EQ(delegate->applicationShouldTerminate(Source::request), Reply::later);
    EXPECT_EQ(delegate->applicationShouldTerminate(Source::request), Reply::later);
    repository.loadGate->set();
    ASSERT_TRUE(exited());
    settle();
    EXPECT_EQ(exits, std::vector<int>{0});
    EXPECT_EQ(repository.saves.size(), 1u);

    // Once shut down, a request is answered at once, without another save.
    EXPECT_EQ(delegate->applicationShouldTerminate(Source::request), Reply::now);
    settle();
    EXPECT_EQ(repository.saves.size(), 1u);
}

TEST_F(AppDelegateTest, AFailedFinalSaveAsksAndTryAgainSavesAgain) {
    launch();
    repository.saveError = std::make_exception_ptr(
        RuleCodedError(QStringLiteral("disk_full"), QStringLiteral("The disk is full.")));
    EXPECT_EQ(delegate->applicationShouldTerminate(Source::request), Reply::later);
    settle();
    ASSERT_EQ(questions, QStringList{"Mivo could not save your latest changes: The disk is full."});
    EXPECT_TRUE(exits.empty());
    EXPECT_FALSE(delegate->isTerminatingAfterShutdown());

    repository.saveError = nullptr;
    answerWith(Choice::tryAgain);
    ASSERT_TRUE(exited());
    EXPECT_EQ(repository.saves.size(), 1u);
    EXPECT_EQ(exits, std::vector<int>{0});
    EXPECT_EQ(questions.size(), 1);
}

TEST_F(AppDelegateTest, QuitAnywayEndsWithoutTheSave) {
    launch();
    repository.saveError = std::make_exception_ptr(
        RuleCodedError(QStringLiteral("disk_full"), QStringLiteral("The disk is full.")));
    delegate->applicationShouldTerminate(Source::request);
    settle();
    ASSERT_EQ(questions.size(), 1);
    answerWith(Choice::quitAnyway);
    ASSERT_TRUE(exited());
    EXPECT_EQ(exits, std::vector<int>{0});
    EXPECT_TRUE(repository.saves.empty());
}

TEST_F(AppDelegateTest, ASignalQuitWithAFailedSavePrintsItAndExitsWithOne) {
    launch();
    repository.saveError = std::make_exception_ptr(
        RuleCodedError(QStringLiteral("disk_full"), QStringLiteral("The disk is full.")));
    delegate->applicationShouldTerminate(Source::signal);
    ASSERT_TRUE(exited());
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(printed, QStringList{"Mivo could not save your latest changes: The disk is full."});
    EXPECT_EQ(exits, std::vector<int>{1});
}

TEST_F(AppDelegateTest, AfterAFailedLoadTheRefusedSaveIsNoFailure) {
    repository.loadError = std::make_exception_ptr(
        RuleCodedError(QStringLiteral("invalid_rule_file"), QStringLiteral("Invalid rules file.")));
    launch();
    EXPECT_EQ(informed,
              QStringList{"Mivo could not read your rules file: Invalid rules file. Changes are not saved."});
    delegate->applicationShouldTerminate(Source::signal);
    ASSERT_TRUE(exited());
    EXPECT_EQ(exits, std::vector<int>{0});
    EXPECT_TRUE(printed.isEmpty());
    EXPECT_TRUE(repository.saves.empty());
}

TEST_F(AppDelegateTest, EachRecoveryIsToldAndACleanLoadTellsNothing) {
    RuleRecoveryReport restored;
    restored.method = RuleRecoveryReport::Method::restoredFromBackup;
    restored.quarantineFileName = QStringLiteral("rules.damaged-1.json");
    restored.backupFileName = QStringLiteral("rules-latest.json");
    RuleRecoveryReport repaired;
    repaired.method = RuleRecoveryReport::Method::repaired;
    repaired.quarantineFileName = QStringLiteral("rules.damaged-2.json");
    RuleRecoveryReport repairedWithLosses = repaired;
    repairedWithLosses.droppedRules = {{uuid(1), QStringLiteral("Morning")},
                                       {uuid(2), QStringLiteral("Night")}};
    repairedWithLosses.droppedGroups = {{uuid(3), QStringLiteral("Work")}};

    const std::vector<std::pair<std::optional<RuleRecoveryReport>, QStringList>> cases = {
        {std::nullopt, {}},
        {restored,
         {"Your rules file was damaged. Mivo restored your rules from the backup “rules-latest.json” and "
          "kept the "
          "damaged file as “rules.damaged-1.json”."}},
        {repaired,
         {"Your rules file was damaged. Mivo kept the rules it could read and saved the damaged file as "
          "“rules.damaged-2.json”."}},
        {repairedWithLosses,
         {"Your rules file was damaged. Mivo kept the rules it could read and saved the damaged file as "
          "“rules.damaged-2.json”. Left out: Morning, Night, Work."}},
    };
    for (const auto& [report, expected] : cases) {
        repository.stored.recovery = report;
        informed.clear();
        delegate.reset();
        launch();
        EXPECT_EQ(informed, expected);
    }
}

} // namespace
} // namespace mivo::test
