#include "model/catalog/trigger_keys.h"
#include "platform/session_events.h"
#include "platform/sim/simulated_clock.h"
#include "platform/sim/simulated_session_events.h"
#include "shared/application_launch_context.h"
#include "triggers/login_trigger_provider.h"
#include "triggers/system_lifecycle_trigger_provider.h"
#include "triggers/trigger_test_support.h"

#include <gtest/gtest.h>

namespace mivo::test {
namespace {

using EventType = SystemLifecycleTriggerProvider::EventType;

const QString kLoginUsername = QStringLiteral("trigger.system.login.username");

class LoginTriggerProviderTest : public ::testing::Test {
protected:
    void update(const RuleTriggerSubscriptionKeySet& keys) { runTask(provider.update(keys)); }
    std::vector<RuleTriggerEvent> events() { return takeEvents(*provider.eventStream()); }

    SimulatedClock clock;
    ApplicationLaunchContext context;
    LoginTriggerProvider provider{context, clock};
    RuleTriggerSubscriptionKey loginKey = keyOf(TriggerKeys::systemLogin);
};

TEST_F(LoginTriggerProviderTest, LoginItemStartDeliversOnceWithTheUserName) {
    context.recordLaunchReason(ApplicationLaunchReason::loginItem);
    update({loginKey});
    const auto delivered = events();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].subscriptionKey, loginKey);
    EXPECT_EQ(delivered[0].timestamp, clock.now());
    const auto username = delivered[0].payload.values.find(kLoginUsername);
    ASSERT_NE(username, delivered[0].payload.values.end());
    EXPECT_EQ(*username->second.asString(), currentUserLoginName());
    EXPECT_FALSE(currentUserLoginName().isEmpty());
    update({loginKey});
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(provider.deliveredEventCount(), 1);
}

TEST_F(LoginTriggerProviderTest, NothingWithoutALoginStartOrAfterTheFirstArming) {
    // Not yet known: waits, and delivers once known before the first arming ends.
    update({loginKey});
    EXPECT_EQ(provider.deliveryState(), LoginTriggerProvider::DeliveryState::awaitingInitialRules);
    context.recordLaunchReason(ApplicationLaunchReason::loginItem);
    update({});
    EXPECT_EQ(provider.deliveryState(), LoginTriggerProvider::DeliveryState::awaitingInitialRules);
    runTask(provider.initialRulesDidLoad());
    update({loginKey});
    EXPECT_TRUE(events().empty());

    ApplicationLaunchContext regularContext;
    regularContext.recordLaunchReason(ApplicationLaunchReason::regular);
    LoginTriggerProvider regular{regularContext, clock};
    runTask(regular.update({}));
    EXPECT_EQ(regular.deliveryState(), LoginTriggerProvider::DeliveryState::finished);
    runTask(regular.update({loginKey}));
    EXPECT_EQ(regular.eventStream()->pendingCount(), 0u);

    ApplicationLaunchContext shutDownContext;
    shutDownContext.recordLaunchReason(ApplicationLaunchReason::loginItem);
    LoginTriggerProvider shutDown{shutDownContext, clock};
    runTask(shutDown.shutdown());
    runTask(shutDown.update({loginKey}));
    EXPECT_TRUE(shutDown.eventStream()->isFinished());
    EXPECT_EQ(shutDown.eventStream()->pendingCount(), 0u);
}

class SystemLifecycleTriggerProviderTest : public ::testing::Test {
protected:
    SystemLifecycleTriggerProvider& provider(EventType type) {
        return *providers.at(static_cast<std::size_t>(type));
    }
    void update(EventType type, const RuleTriggerSubscriptionKeySet& keys) {
        runTask(provider(type).update(keys));
    }
    std::vector<RuleTriggerEvent> events(EventType type) { return takeEvents(*provider(type).eventStream()); }
    RuleTriggerSubscriptionKey key(EventType type, const QString& signature = {}) {
        return {SystemLifecycleTriggerProvider::key(type), signature};
    }

    SimulatedClock clock;
    SimulatedSessionEvents session;
    // In the order of the event types: lock, sleep, unlock, wake.
    std::vector<std::unique_ptr<SystemLifecycleTriggerProvider>> providers = [this] {
        std::vector<std::unique_ptr<SystemLifecycleTriggerProvider>> made;
        for (const auto type : {EventType::lock, EventType::sleep, EventType::unlock, EventType::wake}) {
            made.push_back(std::make_unique<SystemLifecycleTriggerProvider>(type, session, clock));
        }
        return made;
    }();
};

TEST_F(SystemLifecycleTriggerProviderTest, SleepYieldsOneEventPerKeyWhileTheSleepIsDelayed) {
    const auto first = key(EventType::sleep);
    const auto second = key(EventType::sleep, QStringLiteral("other"));
    update(EventType::sleep, {first, second});
    EXPECT_EQ(session.sleepDelayHoldCount(), 1);
    session.sleep();
    EXPECT_TRUE(session.lastSleepWasDelayed());
    auto sleeps = events(EventType::sleep);
    ASSERT_EQ(sleeps.size(), 2u);
    EXPECT_NE(sleeps[0].subscriptionKey, sleeps[1].subscriptionKey);
    for (const auto& event : sleeps) {
        EXPECT_TRUE(event.payload.values.empty());
        EXPECT_EQ(event.componentKey.rawValue(), TriggerKeys::systemSleep);
    }
    EXPECT_TRUE(events(EventType::wake).empty());

    // Without sleep rules the system is no longer held up.
    update(EventType::sleep, {});
    EXPECT_EQ(session.sleepDelayHoldCount(), 0);
    session.wake();
    session.sleep();
    EXPECT_FALSE(session.lastSleepWasDelayed());
    EXPECT_TRUE(events(EventType::sleep).empty());
}

TEST_F(SystemLifecycleTriggerProviderTest, EachInstanceHearsOnlyItsOwnHappening) {
    for (const auto type : {EventType::lock, EventType::sleep, EventType::unlock, EventType::wake}) {
        update(type, {key(type)});
    }
    session.setLocked(true);
    session.setLocked(true); // no change, no event
    const auto locks = events(EventType::lock);
    ASSERT_EQ(locks.size(), 1u);
    const auto username = locks[0].payload.values.find(QStringLiteral("trigger.system.lock.username"));
    ASSERT_NE(username, locks[0].payload.values.end());
    EXPECT_EQ(*username->second.asString(), currentUserLoginName());
    EXPECT_TRUE(events(EventType::wake).empty());
    EXPECT_TRUE(events(EventType::unlock).empty());

    session.sleep();
    session.wake();
    EXPECT_EQ(events(EventType::wake).size(), 1u);
    EXPECT_EQ(events(EventType::sleep).size(), 1u);
    EXPECT_TRUE(events(EventType::lock).empty());

    session.setLocked(false);
    const auto unlocks = events(EventType::unlock);
    ASSERT_EQ(unlocks.size(), 1u);
    EXPECT_TRUE(unlocks[0].payload.values.contains(QStringLiteral("trigger.system.unlock.username")));

    // An empty set stops listening; the next keys listen again.
    update(EventType::lock, {});
    session.setLocked(true);
    EXPECT_TRUE(events(EventType::lock).empty());
    session.setLocked(false);
    update(EventType::lock, {key(EventType::lock)});
    session.setLocked(true);
    EXPECT_EQ(events(EventType::lock).size(), 1u);
}

} // namespace
} // namespace mivo::test
