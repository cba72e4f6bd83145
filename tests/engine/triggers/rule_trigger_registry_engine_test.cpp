#include "engine/triggers/rule_trigger_registry.h"
#include "platform/sim/simulated_clock.h"
#include "simulated_trigger_provider.h"
#include "support/task_helpers.h"

#include <gtest/gtest.h>

namespace mivo {
using namespace Qt::StringLiterals;
namespace {

using namespace std::chrono_literals;
using Answer = test::SimulatedTriggerProvider::Answer;
using Status = RuleTriggerReconcileOutcome::Status;
using test::subscriptionKey;

class RuleTriggerRegistryTest : public ::testing::Test {
protected:
    std::shared_ptr<test::SimulatedTriggerProvider> provider(const char* componentKey,
                                                             std::deque<Answer> answers = {}) {
        auto made = std::make_shared<test::SimulatedTriggerProvider>(QString::fromLatin1(componentKey), clock,
                                                                     std::move(answers));
        providers.push_back(made);
        return made;
    }
    RuleTriggerRegistry& registry() {
        if (!m_registry) {
            m_registry = std::make_unique<RuleTriggerRegistry>(
                providers, RuleTriggerRegistry::standardRetryDelays(), clock);
        }
        return *m_registry;
    }
    /// Runs a reconciliation to its end, advancing the clock, and says when it ended.
    RuleTriggerReconcileResult reconcileToEnd(RuleTriggerSubscriptionKeySet keys,
                                              Clock::Duration* endedAt = nullptr) {
        test::TaskProbe<RuleTriggerReconcileResult> probe(registry().reconcile(std::move(keys)));
        while (!probe.done() && clock.nextDeadline()) {
            clock.advance(*clock.nextDeadline() - clock.continuousNow());
        }
        EXPECT_TRUE(probe.done());
        if (endedAt) {
            *endedAt = clock.continuousNow();
        }
        return probe.value();
    }

    SimulatedClock clock;
    std::vector<std::shared_ptr<RuleTriggerProvider>> providers;

private:
    std::unique_ptr<RuleTriggerRegistry> m_registry;
};

TEST_F(RuleTriggerRegistryTest, RetriesAfterOneAndTwoSecondsThenGivesUp) {
    auto broken =
        provider("trigger.a", {Answer::throwOtherError, Answer::throwOtherError, Answer::throwOtherError});
    auto own =
        provider("trigger.b", {Answer::throwOwnFailure, Answer::throwOwnFailure, Answer::throwOwnFailure});
    auto flaky = provider("trigger.c", {Answer::throwOtherError, Answer::throwOwnFailure});
    Clock::Duration endedAt{};
    const auto result = reconcileToEnd(
        {subscriptionKey("trigger.a"), subscriptionKey("trigger.b"), subscriptionKey("trigger.c")}, &endedAt);

    EXPECT_EQ(endedAt, 3s);
    ASSERT_EQ(result.outcomes.size(), 3);
    const auto& a = result.outcomes[0];
    EXPECT_EQ(a.status, Status::failed);
    EXPECT_EQ(a.attemptCount, 3);
    ASSERT_TRUE(a.failure);
    EXPECT_EQ(a.failure->code(), u"provider_reconcile_failed");
    EXPECT_EQ(a.failure->message(), u"The device is busy.");
    EXPECT_EQ(a.failure->componentKey().rawValue(), u"trigger.a");
    ASSERT_TRUE(a.failure->underlyingError());
    EXPECT_EQ(a.failure->underlyingError()->message, u"The device is busy.");
    EXPECT_FALSE(result.outcomes[1].failure->underlyingError());
    EXPECT_EQ(broken->calls.size(), 3u);
    EXPECT_EQ(broken->calls[1].at, 1s);
    EXPECT_EQ(broken->calls[2].at, 3s);
    EXPECT_EQ(result.outcomes[1].failure->code(), u"observer_failed");
    EXPECT_EQ(result.outcomes[1].attemptCount, 3);
    EXPECT_EQ(result.outcomes[2].status, Status::active);
    EXPECT_EQ(result.outcomes[2].attemptCount, 3);
    EXPECT_EQ(result.activeComponentKeys, QSet<RuleComponentKey>{flaky->componentKey()});
    EXPECT_EQ(result.failures.size(), 2);
    EXPECT_EQ(own->calls.size(), 3u);
}

TEST_F(RuleTriggerRegistryTest, AFailingProviderHoldsUpNoOther) {
    provider("trigger.a", {Answer::throwOtherError, Answer::throwOtherError, Answer::throwOtherError});
    auto healthy = provider("trigger.b");
    test::TaskProbe<RuleTriggerReconcileResult> probe(
        registry().reconcile({subscriptionKey("trigger.a"), subscriptionKey("trigger.b", "x=s:1")}));
    ASSERT_EQ(healthy->calls.size(), 1u);
    EXPECT_EQ(healthy->calls[0].at, 0s);
    EXPECT_EQ(healthy->subscriptionsHeld,
              RuleTriggerSubscriptionKeySet{subscriptionKey("trigger.b", "x=s:1")});
    clock.advance(3s);
    ASSERT_TRUE(probe.done());
    EXPECT_EQ(probe.value().outcomes[0].componentKey.rawValue(), u"trigger.a");
    EXPECT_EQ(probe.value().outcomes[1].status, Status::active);
    EXPECT_EQ(probe.value().outcomes[1].attemptCount, 1);
}

TEST_F(RuleTriggerRegistryTest, KeysWithoutProviderAndProvidersWithoutKeys) {
    auto served = provider("trigger.a");
    auto idle = provider("trigger.b");
    const auto result = reconcileToEnd(
        {subscriptionKey("trigger.a"), subscriptionKey("trigger.z", "y"), subscriptionKey("trigger.z", "x")});
    ASSERT_EQ(result.outcomes.size(), 3);
    EXPECT_EQ(result.outcomes[0].status, Status::active);
    EXPECT_EQ(result.outcomes[1].status, Status::inactive);
    EXPECT_EQ(result.outcomes[1].attemptCount, 1);
    EXPECT_EQ(idle->calls.size(), 1u);
    EXPECT_TRUE(idle->calls[0].subscriptions.isEmpty());
    const auto& missing = result.outcomes[2];
    EXPECT_EQ(missing.status, Status::failed);
    EXPECT_EQ(missing.attemptCount, 0);
    EXPECT_EQ(missing.requestedSubscriptionCount, 2);
    EXPECT_EQ(missing.requestedSubscriptionKeys,
              (std::vector{subscriptionKey("trigger.z", "x"), subscriptionKey("trigger.z", "y")}));
    EXPECT_EQ(missing.failure, RuleTriggerReconcileFailure::providerNotRegistered(
                                   RuleComponentKey(QStringLiteral("trigger.z"))));
    EXPECT_EQ(missing.failure->message(), u"The trigger provider is not registered.");
    EXPECT_EQ(result.activeComponentKeys, QSet<RuleComponentKey>{served->componentKey()});

    const auto empty = reconcileToEnd({});
    EXPECT_EQ(empty.outcomes[0].status, Status::inactive);
    EXPECT_TRUE(empty.activeComponentKeys.isEmpty());
}

TEST_F(RuleTriggerRegistryTest, AnEndedStreamFailsTheProviderForGood) {
    auto ended = provider("trigger.a");
    const auto failure = test::runTask(registry().recordStreamEnded(ended->componentKey()));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code(), u"provider_stream_ended");
    EXPECT_EQ(failure->message(), u"The trigger provider event stream ended unexpectedly.");
    EXPECT_EQ(test::runTask(registry().recordStreamEnded(ended->componentKey())), failure);
    EXPECT_EQ(ended->shutdownCount, 1);
    EXPECT_EQ(test::runTask(registry().recordStreamEnded(RuleComponentKey(QStringLiteral("trigger.none")))),
              std::nullopt);

    const auto requested = reconcileToEnd({subscriptionKey("trigger.a")});
    EXPECT_EQ(requested.outcomes[0].status, Status::failed);
    EXPECT_EQ(requested.outcomes[0].attemptCount, 0);
    EXPECT_EQ(requested.outcomes[0].failure, failure);
    const auto unrequested = reconcileToEnd({});
    EXPECT_EQ(unrequested.outcomes[0].status, Status::inactive);
    EXPECT_EQ(unrequested.outcomes[0].failure, std::nullopt);
    EXPECT_TRUE(ended->calls.empty());

    test::runTask(registry().shutdown());
    test::runTask(registry().clearAllSubscriptions());
    EXPECT_EQ(ended->shutdownCount, 1);
    EXPECT_TRUE(ended->calls.empty());
}

TEST_F(RuleTriggerRegistryTest, AStreamEndingDuringARetryWaitEndsTheRetries) {
    auto failing = provider("trigger.a", {Answer::throwOtherError, Answer::throwOtherError});
    test::TaskProbe<RuleTriggerReconcileOutcome> probe(
        registry().reconcile(failing, {subscriptionKey("trigger.a")}));
    clock.advance(500ms);
    test::runTask(registry().recordStreamEnded(failing->componentKey()));
    clock.advance(500ms);
    ASSERT_TRUE(probe.done());
    EXPECT_EQ(probe.value().attemptCount, 1);
    EXPECT_EQ(probe.value().failure->code(), u"provider_stream_ended");
}

TEST_F(RuleTriggerRegistryTest, CancellationReturnsNoResult) {
    provider("trigger.a", {Answer::throwOtherError});
    CancellationSource source;
    test::TaskProbe<RuleTriggerReconcileResult> probe(
        registry().reconcile({subscriptionKey("trigger.a")}, source.token()));
    clock.advance(500ms);
    source.cancel();
    ASSERT_TRUE(probe.done());
    EXPECT_TRUE(probe.threw<CancellationError>());
}

TEST_F(RuleTriggerRegistryTest, ShutdownAndInitialLoadCallEachProviderOnce) {
    auto first = provider("trigger.a");
    auto replaced = provider("trigger.b");
    auto second = provider("trigger.b");
    providers.push_back(std::make_shared<test::PlainTriggerProvider>(QStringLiteral("trigger.plain")));
    EXPECT_EQ(registry().registeredProviders().size(), 3u);
    test::runTask(registry().completeInitialLoad());
    EXPECT_EQ(first->initialLoadCount, 1);
    EXPECT_EQ(second->initialLoadCount, 1);
    EXPECT_EQ(replaced->initialLoadCount, 0);

    test::runTask(registry().shutdown());
    test::runTask(registry().shutdown());
    EXPECT_TRUE(registry().isShuttingDown());
    EXPECT_EQ(first->shutdownCount, 1);
    EXPECT_EQ(second->shutdownCount, 1);
    test::runTask(registry().completeInitialLoad());
    test::runTask(registry().clearAllSubscriptions());
    EXPECT_EQ(first->initialLoadCount, 1);
    EXPECT_TRUE(first->calls.empty());
}

} // namespace
} // namespace mivo
