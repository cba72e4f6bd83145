#include "engine/confirmation/rule_execution_notification_coordinator.h"
#include "engine/confirmation/rule_execution_notification_error.h"
#include "model/document/automation_rule.h"
#include "platform/sim/memory_settings.h"
#include "platform/sim/simulated_clock.h"
#include "shared/localization.h"
#include "support/task_helpers.h"

#include <QCoreApplication>
#include <QHash>
#include <gtest/gtest.h>

using namespace mivo;
using namespace std::chrono_literals;
using Outcome = RuleConfirmationOutcome;

namespace {

/// Cards as a list, with the buttons a test presses.
class FakePresenter final : public RuleExecutionConfirmationPresenter {
public:
    bool screen = true;
    UuidHash<RuleExecutionConfirmationCard> cards;

    bool hasAvailableScreen() const override { return screen; }
    bool showConfirmation(RuleExecutionConfirmationCard card) override {
        if (!screen || cards.contains(card.executionID)) {
            return false;
        }
        cards.insert(card.executionID, std::move(card));
        return true;
    }
    bool showStatus(const QUuid&, const QUuid&, const QString&, const QString&, const QString&) override {
        return screen;
    }
    void dismiss(const QUuid& cardID) override { cards.remove(cardID); }

    // A copy: the button may remove its own card.
    void pressRun(const QUuid& id) { std::function<void()>(cards.value(id).run)(); }
    void pressCancel(const QUuid& id) { std::function<void()>(cards.value(id).cancel)(); }
};

void runQueuedCalls() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
    }
}

AutomationRule rule(const QString& title) {
    AutomationRule made;
    made.id = QUuid::createUuid();
    made.title = title;
    made.startBehavior = RuleStartBehavior::askBeforeRunning;
    return made;
}

struct CoordinatorFixture : ::testing::Test {
    SimulatedClock clock;
    FakePresenter presenter;
    RuleExecutionNotificationCoordinator coordinator{clock, presenter};
    const AutomationRule backup = rule(QStringLiteral("Backup"));
    const QUuid run = QUuid::createUuid();

    test::TaskProbe<Outcome> ask(const QUuid& executionID, CancellationToken token = {}) {
        return test::TaskProbe<Outcome>(
            coordinator.requestConfirmation(backup, executionID, std::move(token)));
    }
};

} // namespace

TEST_F(CoordinatorFixture, TheCardAsksAndEachButtonGivesItsOutcome) {
    for (const bool run : {true, false}) {
        const QUuid execution = QUuid::createUuid();
        auto asking = ask(execution);
        ASSERT_TRUE(presenter.cards.contains(execution));
        const RuleExecutionConfirmationCard& card = presenter.cards[execution];
        EXPECT_EQ(card.title, QStringLiteral("Run “Backup”?"));
        EXPECT_EQ(card.message, QStringLiteral("Click Run to start execution."));
        EXPECT_EQ(card.ruleID, backup.id);
        EXPECT_EQ(card.countdown, 60s);
        run ? presenter.pressRun(execution) : presenter.pressCancel(execution);
        runQueuedCalls();
        ASSERT_TRUE(asking.done());
        EXPECT_EQ(asking.value(), run ? Outcome::confirmed : Outcome::cancelled);
        EXPECT_TRUE(presenter.cards.isEmpty());
        EXPECT_EQ(clock.pendingTimerCount(), 0u);
    }
}

TEST_F(CoordinatorFixture, AnUnansweredCardTimesOutAtExactlySixtySeconds) {
    auto asking = ask(run);
    clock.advance(60s - 1ms);
    runQueuedCalls();
    EXPECT_FALSE(asking.done());
    EXPECT_TRUE(presenter.cards.contains(run));
    clock.advance(1ms);
    runQueuedCalls();
    ASSERT_TRUE(asking.done());
    EXPECT_EQ(asking.value(), Outcome::timedOut);
    EXPECT_TRUE(presenter.cards.isEmpty());
}

TEST_F(CoordinatorFixture, OnlyTheFirstAnswerCounts) {
    const struct {
        const char* name;
        std::function<void(FakePresenter&, SimulatedClock&, const QUuid&)> answer;
        Outcome expected;
    } cases[] = {
        {"Run twice",
         [](FakePresenter& p, SimulatedClock&, const QUuid& id) {
             auto run = p.cards[id].run;
             run();
             run();
             p.pressCancel(id);
         },
         Outcome::confirmed},
        {"Run at the time-out",
         [](FakePresenter& p, SimulatedClock& c, const QUuid& id) {
             c.advance(60s - 1ms);
             p.pressRun(id);
             c.advance(1ms);
         },
         Outcome::confirmed},
        {"time-out, then Run",
         [](FakePresenter& p, SimulatedClock& c, const QUuid& id) {
             auto run = p.cards[id].run;
             c.advance(60s);
             run();
         },
         Outcome::timedOut},
    };
    for (const auto& c : cases) {
        const QUuid execution = QUuid::createUuid();
        auto asking = ask(execution);
        c.answer(presenter, clock, execution);
        runQueuedCalls();
        ASSERT_TRUE(asking.done()) << c.name;
        EXPECT_EQ(asking.value(), c.expected) << c.name;
        EXPECT_TRUE(presenter.cards.isEmpty()) << c.name;
    }
}

TEST_F(CoordinatorFixture, CancellingTheRunRemovesTheCardAndThrows) {
    CancellationSource source;
    auto asking = ask(run, source.token());
    clock.advance(10s);
    source.cancel();
    runQueuedCalls();
    ASSERT_TRUE(asking.done());
    EXPECT_TRUE(asking.threw<CancellationError>());
    EXPECT_TRUE(presenter.cards.isEmpty());
    EXPECT_EQ(clock.pendingTimerCount(), 0u);

    auto never = ask(QUuid::createUuid(), source.token());
    EXPECT_TRUE(never.threw<CancellationError>()) << "a run cancelled before asking";
    EXPECT_TRUE(presenter.cards.isEmpty());
}

TEST_F(CoordinatorFixture, ACardThatCannotBeShownFailsTheRequest) {
    presenter.screen = false;
    try {
        test::runTask(coordinator.requestConfirmation(backup, run, {}));
        FAIL() << "no error";
    } catch (const RuleExecutionNotificationError& error) {
        EXPECT_EQ(error.code(), QStringLiteral("rule_confirmation_submission_failed"));
        EXPECT_EQ(error.message(), QStringLiteral("Mivo could not show the Rule confirmation notification."));
    }
    EXPECT_TRUE(presenter.cards.isEmpty());

    presenter.screen = true;
    auto again = ask(run);
    EXPECT_FALSE(again.done()) << "a failed request leaves nothing registered";
    auto twice = ask(run);
    EXPECT_TRUE(twice.threw<RuleExecutionNotificationError>()) << "the run is already asking";
    presenter.pressRun(run);
    runQueuedCalls();
    EXPECT_EQ(again.value(), Outcome::confirmed);
}

TEST_F(CoordinatorFixture, TwoRulesAskingAtOnceGetTwoCardsAndTwoOutcomes) {
    const QUuid other = QUuid::createUuid();
    auto first = ask(run);
    auto second =
        test::TaskProbe<Outcome>(coordinator.requestConfirmation(rule(QStringLiteral("Sync")), other, {}));
    ASSERT_EQ(presenter.cards.size(), 2);
    EXPECT_EQ(presenter.cards[other].title, QStringLiteral("Run “Sync”?"));
    presenter.pressCancel(other);
    runQueuedCalls();
    EXPECT_EQ(second.value(), Outcome::cancelled);
    EXPECT_FALSE(first.done());
    EXPECT_TRUE(presenter.cards.contains(run));
    presenter.pressRun(run);
    runQueuedCalls();
    EXPECT_EQ(first.value(), Outcome::confirmed);
}

TEST_F(CoordinatorFixture, TheCardTextsFollowTheInterfaceLanguage) {
    MemorySettings settings;
    settings.setValue(QStringLiteral("appLanguage"), QStringLiteral("zh-Hans"));
    installLocalizationSettings(&settings);
    auto asking = ask(run);
    installLocalizationSettings(nullptr);
    EXPECT_EQ(presenter.cards[run].title, QStringLiteral("运行“Backup”？"));
    EXPECT_EQ(presenter.cards[run].message, QStringLiteral("点击“运行”开始执行。"));
    presenter.pressCancel(run);
    runQueuedCalls();
}
