#include "engine/triggers/rule_trigger_reconcile_failure.h"
#include "platform/sim/simulated_clock.h"
#include "platform/sim/simulated_idle_time.h"
#include "triggers/idle_trigger_provider.h"
#include "triggers/trigger_test_support.h"

#include <gtest/gtest.h>

namespace mivo::test {
namespace {

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

RuleTriggerSubscriptionKey idleKey(const QString& value, const QString& unit) {
    return {IdleTriggerProvider::key(), u"durationUnit=s:"_s + unit + u"&durationValue="_s + value};
}

TEST(IdleTriggerProvider, ReadsThresholdsAndAdaptsThePollingDelay) {
    struct Case {
        QString value;
        QString unit;
        std::optional<double> seconds;
    };
    const std::vector<Case> cases{
        {u"i:2"_s, u"minutes"_s, 120.0},          {u"n:3"_s, u"hours"_s, 10800.0},
        {u"i:30"_s, u"seconds"_s, 30.0},          {u"i:30"_s, u"fortnights"_s, 30.0},
        {u"n:1.5"_s, u"minutes"_s, std::nullopt}, {u"i:0"_s, u"minutes"_s, std::nullopt},
        {u"s:5"_s, u"minutes"_s, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IdleTriggerProvider::threshold(idleKey(c.value, c.unit)), c.seconds)
            << c.value.toStdString();
    }
    EXPECT_FALSE(IdleTriggerProvider::threshold({IdleTriggerProvider::key(), u"durationValue=i:5"_s}));

    const auto twoMinutes = idleKey(u"i:2"_s, u"minutes"_s);
    const std::map<RuleTriggerSubscriptionKey, double> two{{twoMinutes, 120.0}};
    EXPECT_EQ(IdleTriggerProvider::nextDelay(two, {}, 30.0), 45.0);
    EXPECT_EQ(IdleTriggerProvider::nextDelay(two, {}, 110.0), 5.0);
    EXPECT_EQ(IdleTriggerProvider::nextDelay(two, {}, 119.5), 1.0);
    EXPECT_EQ(IdleTriggerProvider::nextDelay({{idleKey(u"i:3"_s, u"hours"_s), 10800.0}}, {}, 10.0), 60.0);
    const auto oneMinute = idleKey(u"i:1"_s, u"minutes"_s);
    EXPECT_EQ(IdleTriggerProvider::nextDelay({{oneMinute, 60.0}}, {oneMinute}, 500.0), 30.0);
}

class IdleProviderTest : public ::testing::Test {
protected:
    std::optional<QString> failedUpdate(const RuleTriggerSubscriptionKeySet& keys) {
        try {
            runTask(provider.update(keys));
        } catch (const RuleTriggerReconcileFailure& failure) {
            return failure.code();
        }
        return std::nullopt;
    }
    std::vector<RuleTriggerEvent> events() { return takeEvents(*provider.eventStream()); }

    SimulatedClock clock;
    SimulatedIdleTime idle{clock};
    IdleTriggerProvider provider{idle, clock};
    RuleTriggerSubscriptionKey twoMinutes = idleKey(u"i:2"_s, u"minutes"_s);
};

TEST_F(IdleProviderTest, FiresOncePerIdlePeriod) {
    ASSERT_FALSE(failedUpdate({twoMinutes}));
    EXPECT_TRUE(provider.isPolling());
    clock.advance(119s);
    EXPECT_TRUE(events().empty());
    // Polls close in on the threshold: the event follows within a second.
    clock.advance(2s);
    auto fired = events();
    ASSERT_EQ(fired.size(), 1u);
    const auto& payload = fired[0].payload.values;
    const double seconds = *payload.at(u"trigger.system.idle.idleDuration"_s).asNumber();
    EXPECT_GE(seconds, 120.0);
    EXPECT_LE(seconds, 121.0);

    // Still idle: nothing more. A reload keeps the fired state.
    clock.advance(10min);
    ASSERT_EQ(failedUpdate({twoMinutes, idleKey(u"n:1.5"_s, u"minutes"_s)}), u"idle_subscription_invalid");
    clock.advance(5min);
    EXPECT_TRUE(events().empty());

    // Input arms it again; two more idle minutes fire it once more.
    idle.registerInput();
    clock.advance(60s);
    EXPECT_TRUE(events().empty());
    clock.advance(62s);
    EXPECT_EQ(events().size(), 1u);
}

TEST_F(IdleProviderTest, InvalidAndUnavailable) {
    const auto invalid = idleKey(u"n:1.5"_s, u"minutes"_s);
    EXPECT_EQ(failedUpdate({invalid}), u"idle_subscription_invalid");
    EXPECT_FALSE(provider.isPolling());
    EXPECT_TRUE(provider.activeSubscriptions().isEmpty());
    // Beside a valid key it fails alone.
    try {
        runTask(provider.update({twoMinutes, invalid}));
        ADD_FAILURE() << "update did not throw";
    } catch (const RuleTriggerReconcileFailure& failure) {
        EXPECT_EQ(failure.subscriptionKeys(), RuleTriggerSubscriptionKeySet{invalid});
    }
    EXPECT_TRUE(provider.isPolling());
    EXPECT_EQ(provider.activeSubscriptions(), RuleTriggerSubscriptionKeySet{twoMinutes});
    ASSERT_FALSE(failedUpdate({}));

    idle.setAvailable(false);
    EXPECT_EQ(failedUpdate({twoMinutes}), u"idle_monitor_unavailable");
    EXPECT_FALSE(provider.isPolling());
    EXPECT_TRUE(provider.activeSubscriptions().isEmpty());
    idle.setAvailable(true);

    ASSERT_FALSE(failedUpdate({twoMinutes}));
    // Unreadable while polling: tried again each second, nothing fires.
    idle.setAvailable(false);
    const int reads = idle.readCount();
    clock.advance(180s);
    EXPECT_TRUE(events().empty());
    EXPECT_GE(idle.readCount() - reads, 100);

    ASSERT_FALSE(failedUpdate({}));
    EXPECT_FALSE(provider.isPolling());
    const int after = idle.readCount();
    clock.advance(10min);
    EXPECT_EQ(idle.readCount(), after);
}

} // namespace
} // namespace mivo::test
