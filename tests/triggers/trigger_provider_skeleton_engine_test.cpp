#include "engine/triggers/rule_trigger_reconcile_failure.h"
#include "model/catalog/trigger_keys.h"
#include "platform/sim/simulated_appearance.h"
#include "platform/sim/simulated_clock.h"
#include "triggers/appearance_changed_trigger_provider.h"
#include "triggers/trigger_provider_skeleton.h"
#include "triggers/trigger_test_support.h"

#include <gtest/gtest.h>

namespace mivo::test {
namespace {

const QString kVolumeMounted = TriggerKeys::inputVolumeMounted;
const QString kAppearance = TriggerKeys::systemAppearanceChanged;

/// A provider on a simulated source: the test makes occurrences, and the source counts how
/// often it was started and whether it is watched.
class SourceProvider final : public TriggerProviderSkeleton {
public:
    explicit SourceProvider(const Clock& clock)
        : TriggerProviderSkeleton(RuleComponentKey(kVolumeMounted), clock) {}

    void mount(const QString& volume, RuleLoggerDetails details = {}) {
        if (*watching) {
            emitOccurrence({{QStringLiteral("volumeName"), RuleComponentValue::string(volume)}}, details);
        }
    }

    int starts = 0;
    /// Shared with the watch's end, which may run after this object's own members are gone.
    std::shared_ptr<bool> watching = std::make_shared<bool>(false);
    bool refuseNextStart = false;

protected:
    QCoro::Task<TriggerObservation> startObserving() override {
        if (std::exchange(refuseNextStart, false)) {
            throw RuleTriggerReconcileFailure(componentKey(), QStringLiteral("volume_observer_failed"),
                                              QStringLiteral("The volume observer could not start."));
        }
        ++starts;
        *watching = true;
        co_return TriggerObservation([watching = watching] { *watching = false; });
    }
};

class TriggerProviderSkeletonTest : public ::testing::Test {
protected:
    void update(RuleTriggerProvider& provider, RuleTriggerSubscriptionKeySet keys) {
        runTask(provider.update(std::move(keys)));
    }

    SimulatedClock clock;
    SourceProvider provider{clock};
    const RuleTriggerSubscriptionKey first = keyOf(kVolumeMounted, QStringLiteral("name:A"));
    const RuleTriggerSubscriptionKey second = keyOf(kVolumeMounted, QStringLiteral("name:B"));
};

TEST(QualifyPayloadKeys, PrefixesEveryKeyThatIsNotPrefixedYet) {
    const RuleComponentKey key(kVolumeMounted);
    const auto value = RuleComponentValue::string(QStringLiteral("v"));
    const struct {
        QString given;
        QString expected;
    } cases[] = {
        {"volumeName", "trigger.input.volume-mounted.volumeName"},
        {"trigger.input.volume-mounted.volumeName", "trigger.input.volume-mounted.volumeName"},
        {"", "trigger.input.volume-mounted."},
        {TriggerKeys::inputVolumeMounted, "trigger.input.volume-mounted.trigger.input.volume-mounted"},
    };
    for (const auto& c : cases) {
        const auto qualified = qualifyPayloadKeys({{c.given, value}}, key);
        ASSERT_EQ(qualified.size(), 1u);
        EXPECT_EQ(qualified.begin()->first, c.expected) << c.given.toStdString();
    }
    EXPECT_TRUE(qualifyPayloadKeys({}, key).empty());
}

TEST_F(TriggerProviderSkeletonTest, TwoKeysGiveTwoEventsWithQualifiedPayloadAndTheEventEntry) {
    update(provider, {first, second});
    // A provider's own "event" entry loses to the skeleton's; its other entries stay.
    provider.mount(QStringLiteral("Backup"),
                   {{QStringLiteral("event"), RuleLoggerLoggedValue::string(QStringLiteral("mine"))},
                    {QStringLiteral("device"), RuleLoggerLoggedValue::string(QStringLiteral("sdb1"))}});

    const auto events = takeEvents(*provider.eventStream());
    ASSERT_EQ(events.size(), 2u);
    RuleTriggerSubscriptionKeySet seen;
    for (const auto& event : events) {
        seen.insert(event.subscriptionKey);
        EXPECT_EQ(event.componentKey.rawValue(), kVolumeMounted);
        EXPECT_EQ(event.timestamp, clock.now());
        EXPECT_EQ(event.payload.values,
                  (RuleComponentValue::Dictionary{{kVolumeMounted + QStringLiteral(".volumeName"),
                                                   RuleComponentValue::string(QStringLiteral("Backup"))}}));
        const auto& entry = event.diagnosticDetails.at(QStringLiteral("event"));
        ASSERT_NE(entry.asObject(), nullptr);
        const auto& object = *entry.asObject();
        EXPECT_EQ(object.at(QStringLiteral("source")),
                  RuleLoggerLoggedValue::string(QStringLiteral("providerAsyncStream")));
        EXPECT_EQ(object.at(QStringLiteral("componentKey")), RuleLoggerLoggedValue::string(kVolumeMounted));
        EXPECT_EQ(object.at(QStringLiteral("subscription")),
                  RuleLoggerLoggedValue::object(event.subscriptionKey.logDetails(clock.now())));
        EXPECT_EQ(event.diagnosticDetails.at(QStringLiteral("device")),
                  RuleLoggerLoggedValue::string(QStringLiteral("sdb1")));
    }
    EXPECT_EQ(seen, (RuleTriggerSubscriptionKeySet{first, second}));
}

TEST_F(TriggerProviderSkeletonTest, ObservationFollowsTheKeySet) {
    update(provider, {first});
    update(provider, {first, second}); // a changed set keeps the running watch
    EXPECT_EQ(provider.starts, 1);
    update(provider, {});
    EXPECT_FALSE(*provider.watching);
    EXPECT_FALSE(provider.isObserving());
    provider.mount(QStringLiteral("Lost"));
    update(provider, {second}); // keys again: a fresh watch
    EXPECT_EQ(provider.starts, 2);
    EXPECT_TRUE(provider.isObserving());
    provider.mount(QStringLiteral("Seen"));

    const auto events = takeEvents(*provider.eventStream());
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].subscriptionKey, second);
}

TEST_F(TriggerProviderSkeletonTest, AFailedStartClearsTheSetAndAllowsARetry) {
    provider.refuseNextStart = true;
    EXPECT_THROW(update(provider, {first}), RuleTriggerReconcileFailure);
    EXPECT_TRUE(provider.activeSubscriptions().isEmpty());
    EXPECT_FALSE(provider.isObserving());

    update(provider, {first});
    EXPECT_TRUE(provider.isObserving());
    EXPECT_EQ(provider.activeSubscriptions(), RuleTriggerSubscriptionKeySet{first});
}

TEST_F(TriggerProviderSkeletonTest, ShutdownEndsTheStreamAfterWhatIsBuffered) {
    update(provider, {first});
    provider.mount(QStringLiteral("Buffered"));
    runTask(provider.shutdown());
    EXPECT_TRUE(provider.activeSubscriptions().isEmpty());
    EXPECT_FALSE(*provider.watching);

    auto stream = provider.eventStream();
    EXPECT_TRUE(runTask(stream->next()).has_value());
    EXPECT_FALSE(runTask(stream->next()).has_value());
    EXPECT_TRUE(stream->isFinished());
}

class AppearanceProviderTest : public TriggerProviderSkeletonTest {
protected:
    SimulatedAppearance appearance;
    AppearanceChangedTriggerProvider appearanceProvider{appearance, clock};
    const RuleTriggerSubscriptionKey keyA = keyOf(kAppearance, QStringLiteral("a"));
    const RuleTriggerSubscriptionKey keyB = keyOf(kAppearance, QStringLiteral("b"));
};

TEST_F(AppearanceProviderTest, LightToDarkGivesOneEventPerKey) {
    update(appearanceProvider, {keyA, keyB});
    appearance.setDark(true);

    const auto events = takeEvents(*appearanceProvider.eventStream());
    ASSERT_EQ(events.size(), 2u);
    EXPECT_NE(events[0].subscriptionKey, events[1].subscriptionKey);
    for (const auto& event : events) {
        EXPECT_EQ(event.payload.values,
                  (RuleComponentValue::Dictionary{{kAppearance + QStringLiteral(".appearance"),
                                                   RuleComponentValue::string(QStringLiteral("dark"))}}));
    }
}

TEST_F(AppearanceProviderTest, ANoticeWithoutChangeYieldsNothing) {
    update(appearanceProvider, {keyA});
    emit appearance.darkAppearanceChanged(true); // says dark, but it is still light
    EXPECT_EQ(appearanceProvider.eventStream()->pendingCount(), 0u);
    EXPECT_EQ(appearanceProvider.lastAppearance(), QStringLiteral("light"));
}

TEST_F(AppearanceProviderTest, AChangeWhileIdleIsNotReportedLater) {
    update(appearanceProvider, {keyA});
    update(appearanceProvider, {});
    appearance.setDark(true);
    update(appearanceProvider, {keyA});
    EXPECT_EQ(appearanceProvider.lastAppearance(), QStringLiteral("dark"));
    EXPECT_EQ(appearanceProvider.eventStream()->pendingCount(), 0u);

    appearance.setDark(false);
    const auto events = takeEvents(*appearanceProvider.eventStream());
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].payload.values.at(kAppearance + QStringLiteral(".appearance")),
              RuleComponentValue::string(QStringLiteral("light")));
}

} // namespace
} // namespace mivo::test
