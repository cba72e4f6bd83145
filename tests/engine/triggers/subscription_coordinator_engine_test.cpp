#include "engine/triggers/subscription_coordinator.h"
#include "platform/sim/simulated_clock.h"
#include "simulated_trigger_provider.h"
#include "support/task_helpers.h"

#include <gtest/gtest.h>

namespace mivo {
using namespace Qt::StringLiterals;
namespace {

using namespace std::chrono_literals;
using test::subscriptionKey;

class SubscriptionCoordinatorTest : public ::testing::Test {
protected:
    SubscriptionCoordinatorTest()
        : a(std::make_shared<test::SimulatedTriggerProvider>(QStringLiteral("trigger.a"), clock))
        , b(std::make_shared<test::SimulatedTriggerProvider>(QStringLiteral("trigger.b"), clock))
        , registry(std::vector<std::shared_ptr<RuleTriggerProvider>>{a, b},
                   RuleTriggerRegistry::standardRetryDelays(), clock)
        , coordinator(std::make_unique<SubscriptionCoordinator>(
              registry, [this](RuleTriggerEvent event) { return onEvent(std::move(event)); },
              [this](RuleComponentKey key, std::optional<RuleTriggerReconcileFailure> failure) {
                  return onStreamEnded(std::move(key), std::move(failure));
              })) {}

    struct Ended {
        RuleComponentKey componentKey;
        std::optional<RuleTriggerReconcileFailure> failure;
        bool wasStillActive = false;
    };

    QCoro::Task<void> onEvent(RuleTriggerEvent event) {
        const auto name = event.payload.values.at(event.componentKey.rawValue() + QStringLiteral(".name"));
        handled.push_back(
            event.componentKey.rawValue() + u':' + *name.asString() + u'@' +
            QString::number(
                std::chrono::duration_cast<std::chrono::milliseconds>(clock.continuousNow()).count()));
        if (event.componentKey == a->componentKey()) {
            co_await clock.sleep(1s);
        }
    }

    QCoro::Task<void> onStreamEnded(RuleComponentKey key,
                                    std::optional<RuleTriggerReconcileFailure> failure) {
        const bool active = coordinator && coordinator->activeKeys().contains(key);
        ended.push_back(Ended{std::move(key), std::move(failure), active});
        co_return;
    }

    SimulatedClock clock;
    std::shared_ptr<test::SimulatedTriggerProvider> a;
    std::shared_ptr<test::SimulatedTriggerProvider> b;
    RuleTriggerRegistry registry;
    std::vector<QString> handled;
    std::vector<Ended> ended;
    std::unique_ptr<SubscriptionCoordinator> coordinator;
};

TEST_F(SubscriptionCoordinatorTest, AStreamThatEndsOnItsOwnIsReportedOnceAndLeftAlone) {
    const auto first =
        test::runTask(coordinator->reconcile({subscriptionKey("trigger.a"), subscriptionKey("trigger.b")}));
    EXPECT_EQ(coordinator->activeKeys(), (QSet{a->componentKey(), b->componentKey()}));

    a->endStream();
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].componentKey, a->componentKey());
    EXPECT_FALSE(ended[0].wasStillActive);
    ASSERT_TRUE(ended[0].failure);
    EXPECT_EQ(ended[0].failure->code(), u"provider_stream_ended");
    EXPECT_EQ(a->shutdownCount, 1);
    EXPECT_EQ(coordinator->activeKeys(), QSet{b->componentKey()});

    const auto second =
        test::runTask(coordinator->reconcile({subscriptionKey("trigger.a"), subscriptionKey("trigger.b")}));
    EXPECT_EQ(a->calls.size(), 1u);
    EXPECT_EQ(second.outcomes[0].failure, ended[0].failure);
    EXPECT_FALSE(a->yield(subscriptionKey("trigger.a"), QStringLiteral("late")));
    EXPECT_TRUE(handled.empty());
    EXPECT_EQ(ended.size(), 1u);
}

TEST_F(SubscriptionCoordinatorTest, CancelledReadingTasksAndAGoneCoordinatorReportNothing) {
    coordinator->attachProviderStreams();
    coordinator->cancelProviderStreamTasks();
    a->endStream();
    EXPECT_TRUE(ended.empty());
    EXPECT_EQ(a->shutdownCount, 0);

    // Attached again, the reader finds the stream ended.
    coordinator->attachProviderStreams();
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].componentKey, a->componentKey());

    coordinator.reset();
    EXPECT_TRUE(b->yield(subscriptionKey("trigger.b"), QStringLiteral("dropped")));
    EXPECT_EQ(b->eventStream()->pendingCount(), 0u);
    b->endStream();
    EXPECT_TRUE(handled.empty());
    EXPECT_EQ(ended.size(), 1u);
}

TEST_F(SubscriptionCoordinatorTest, ASlowHandlerHoldsUpOnlyItsOwnProvider) {
    coordinator->attachProviderStreams();
    coordinator->attachProviderStreams();
    a->yield(subscriptionKey("trigger.a"), QStringLiteral("1"));
    a->yield(subscriptionKey("trigger.a"), QStringLiteral("2"));
    b->yield(subscriptionKey("trigger.b"), QStringLiteral("1"));
    b->yield(subscriptionKey("trigger.b"), QStringLiteral("2"));
    EXPECT_EQ(handled, (std::vector<QString>{"trigger.a:1@0", "trigger.b:1@0", "trigger.b:2@0"}));
    clock.advance(1s);
    clock.advance(1s);
    EXPECT_EQ(handled,
              (std::vector<QString>{"trigger.a:1@0", "trigger.b:1@0", "trigger.b:2@0", "trigger.a:2@1000"}));
}

TEST_F(SubscriptionCoordinatorTest, AStoppedCoordinatorNeitherReconcilesNorReports) {
    test::runTask(coordinator->reconcile({subscriptionKey("trigger.a")}));
    test::runTask(coordinator->stop());
    EXPECT_TRUE(coordinator->isStopping());
    EXPECT_TRUE(coordinator->activeKeys().isEmpty());
    ASSERT_EQ(a->calls.size(), 2u);
    EXPECT_TRUE(a->calls[1].subscriptions.isEmpty());
    EXPECT_THROW(test::runTask(coordinator->reconcile({subscriptionKey("trigger.a")})), CancellationError);
    EXPECT_EQ(a->calls.size(), 2u);
    a->endStream();
    EXPECT_TRUE(ended.empty());
}

} // namespace
} // namespace mivo
