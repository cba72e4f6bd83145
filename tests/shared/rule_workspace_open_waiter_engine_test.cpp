#include "shared/rule_workspace_open_waiter.h"
#include "simulated_platform_fixture.h"
#include "support/task_helpers.h"

#include <QThread>
#include <gtest/gtest.h>

using namespace mivo;
using namespace std::chrono_literals;

namespace {

struct HeldRequest {
    WorkspaceOpenCompletion completion;
    RuleWorkspaceOpenWaiter::Request request() {
        return [this](WorkspaceOpenCompletion c) {
            completion = std::move(c);
        };
    }
};

} // namespace

TEST(WorkspaceOpenWaiter, GivesTheFirstAnswerOnly) {
    SimulatedClock clock;
    HeldRequest held;
    test::TaskProbe<RuleWorkspaceOpenResult> waiting(RuleWorkspaceOpenWaiter::wait(held.request(), clock));
    EXPECT_FALSE(waiting.done());
    held.completion(OpenedApplication{QStringLiteral("org.example.App"), 7}, std::nullopt);
    ASSERT_TRUE(waiting.done());
    held.completion(std::nullopt, QStringLiteral("late"));
    ASSERT_TRUE(waiting.value().application.has_value());
    EXPECT_EQ(waiting.value().application->processID, 7);
    EXPECT_FALSE(waiting.value().error.has_value());
    EXPECT_EQ(clock.pendingTimerCount(), 0u);
}

TEST(WorkspaceOpenWaiter, AnAnswerGivenAtOnceIsKept) {
    SimulatedClock clock;
    auto result = test::runTask(RuleWorkspaceOpenWaiter::wait(
        [](WorkspaceOpenCompletion c) { c(std::nullopt, QStringLiteral("No such application")); }, clock));
    EXPECT_FALSE(result.application.has_value());
    ASSERT_TRUE(result.error.has_value());
    EXPECT_EQ(result.error->code(), "workspace_open_failed");
    EXPECT_EQ(result.error->message(), "No such application");
}

TEST(WorkspaceOpenWaiter, ReturnsATimeoutAfterTenSeconds) {
    SimulatedClock clock;
    HeldRequest held;
    test::TaskProbe<RuleWorkspaceOpenResult> waiting(RuleWorkspaceOpenWaiter::wait(held.request(), clock));
    clock.advance(9999ms);
    EXPECT_FALSE(waiting.done());
    clock.advance(1ms);
    ASSERT_TRUE(waiting.done());
    EXPECT_FALSE(waiting.failed()) << "a timeout is returned, not thrown";
    ASSERT_TRUE(waiting.value().error.has_value());
    EXPECT_EQ(waiting.value().error->code(), "workspace_open_timeout");
    EXPECT_EQ(waiting.value().error->message(),
              "The workspace open request did not return within 10 seconds.");
    held.completion(OpenedApplication{}, std::nullopt); // too late: ignored
}

TEST(WorkspaceOpenWaiter, CancellationThrows) {
    SimulatedClock clock;
    HeldRequest held;
    CancellationSource source;
    test::TaskProbe<RuleWorkspaceOpenResult> waiting(
        RuleWorkspaceOpenWaiter::wait(held.request(), clock, source.token()));
    source.cancel();
    ASSERT_TRUE(waiting.done());
    EXPECT_TRUE(waiting.threw<CancellationError>());
    EXPECT_EQ(clock.pendingTimerCount(), 0u);

    CancellationSource early;
    early.cancel();
    bool started = false;
    test::TaskProbe<RuleWorkspaceOpenResult> never(RuleWorkspaceOpenWaiter::wait(
        [&](WorkspaceOpenCompletion) { started = true; }, clock, early.token()));
    EXPECT_TRUE(never.threw<CancellationError>());
    EXPECT_FALSE(started) << "a cancelled wait does not start the request";
}

TEST(WorkspaceOpenWaiter, AnAnswerFromAnotherThreadArrivesOnTheMainThread) {
    SimulatedClock clock;
    std::unique_ptr<QThread> system;
    auto result = test::runTask(RuleWorkspaceOpenWaiter::wait(
        [&](WorkspaceOpenCompletion c) {
            system.reset(QThread::create([c] {
                c(OpenedApplication{QStringLiteral("org.example.App"), 9}, std::nullopt);
            }));
            system->start();
        },
        clock));
    system->wait();
    ASSERT_TRUE(result.application.has_value());
    EXPECT_EQ(result.application->processID, 9);
}
