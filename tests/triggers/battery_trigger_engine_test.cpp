#include "engine/triggers/rule_trigger_reconcile_failure.h"
#include "model/catalog/rule_component_catalog.h"
#include "platform/sim/simulated_clock.h"
#include "platform/sim/simulated_power_source.h"
#include "triggers/battery_trigger_provider.h"
#include "triggers/trigger_test_support.h"

#include <gtest/gtest.h>

namespace mivo::test {
namespace {

using Type = BatteryTriggerProvider::EventType;

PowerState level(std::optional<double> percentage, PowerState::Source source = PowerState::Source::battery) {
    return {source, percentage, false, false, false};
}

class BatteryTriggerTest : public ::testing::Test {
protected:
    RuleTriggerSubscriptionKey keyOf(Type type, const QString& parameter = {},
                                     std::optional<RuleComponentValue> value = std::nullopt) const {
        RuleComponentConfiguration configuration;
        if (value) {
            configuration.values.emplace(parameter, *value);
        }
        const RuleComponentInstance instance{QUuid::createUuid(), BatteryTriggerProvider::keyFor(type),
                                             configuration};
        return RuleTriggerSubscriptionKey::make(instance, catalog);
    }

    RuleTriggerSubscriptionKey levelKey(const char* op, std::optional<RuleComponentValue> threshold) const {
        RuleComponentValue::Dictionary condition{
            {QStringLiteral("operator"), RuleComponentValue::string(QString::fromLatin1(op))}};
        if (threshold) {
            condition.emplace(QStringLiteral("value"), *threshold);
        }
        return keyOf(Type::batteryLevelChanged, QStringLiteral("batteryLevelCondition"),
                     RuleComponentValue::dictionary(condition));
    }

    std::shared_ptr<BatteryTriggerProvider> providerFor(Type type) {
        return std::make_shared<BatteryTriggerProvider>(type, monitor, clock);
    }

    SimulatedClock clock;
    RuleComponentCatalog catalog =
        RuleComponentCatalog::builtIn(clock, RuleCatalogContext{}, RulePlatformFeatures::all());
    SimulatedPowerSource power;
    BatteryPowerMonitor monitor{&power};
};

TEST_F(BatteryTriggerTest, LevelConditionsFireOnTheirCrossingsOnly) {
    const auto integer = [](qint64 value) {
        return RuleComponentValue::integer(value);
    };
    struct Case {
        double from, to;
        const char* op;
        RuleComponentValue threshold;
        bool fires;
    };
    const Case cases[] = {
        {21, 20, "fallsBelow", integer(20), false},
        {21, 20, "fallsToOrBelow", integer(20), true},
        {21, 20, "reaches", integer(20), true},
        {20, 19, "fallsBelow", integer(20), true},
        {20, 19, "fallsToOrBelow", integer(20), false},
        {79, 80, "risesToOrAbove", integer(80), true},
        {79, 80, "risesAbove", integer(80), false},
        {80, 81, "risesAbove", integer(80), true},
        {20, 21, "risesAbove", RuleComponentValue::number(20.5), true},
        {19, 21, "reaches", integer(20), false},
        {19, 21, "changes", integer(20), true},
        {19, 21, "somethingElse", integer(20), true},
    };
    for (const Case& c : cases) {
        const auto provider = providerFor(Type::batteryLevelChanged);
        power.setState(level(c.from));
        runTask(provider->update({levelKey(c.op, c.threshold)}));
        power.setState(level(c.to));
        EXPECT_EQ(takeEvents(*provider->eventStream()).size(), c.fires ? 1U : 0U)
            << c.from << " to " << c.to << " " << c.op;
        runTask(provider->shutdown());
    }
}

TEST_F(BatteryTriggerTest, ALevelTurningAbsentReachesOnlyChangesKeys) {
    const auto provider = providerFor(Type::batteryLevelChanged);
    power.setState(level(50));
    const auto changes = levelKey("changes", std::nullopt);
    runTask(provider->update({changes, levelKey("fallsBelow", RuleComponentValue::integer(60))}));
    power.setState(level(std::nullopt));
    const auto events = takeEvents(*provider->eventStream());
    ASSERT_EQ(events.size(), 1U);
    EXPECT_EQ(events[0].subscriptionKey, changes);
    EXPECT_FALSE(events[0].payload.values.contains(
        QStringLiteral("trigger.system.battery-level-changed.batteryLevel")));
    EXPECT_EQ(events[0].payload.values.at(QStringLiteral("trigger.system.battery-level-changed.powerSource")),
              RuleComponentValue::string(QStringLiteral("battery")));
}

TEST_F(BatteryTriggerTest, OneOccurrenceCanFireOneOfTwoLevelKeys) {
    const auto provider = providerFor(Type::batteryLevelChanged);
    power.setState(level(21));
    const auto low = levelKey("fallsToOrBelow", RuleComponentValue::integer(20));
    runTask(provider->update({low, levelKey("fallsBelow", RuleComponentValue::integer(10))}));
    power.setState(level(20));
    const auto events = takeEvents(*provider->eventStream());
    ASSERT_EQ(events.size(), 1U);
    EXPECT_EQ(events[0].subscriptionKey, low);
    EXPECT_EQ(
        events[0].payload.values.at(QStringLiteral("trigger.system.battery-level-changed.batteryLevel")),
        RuleComponentValue::integer(20));
}

TEST_F(BatteryTriggerTest, TextFiltersCompareWithTheStoredLowerCaseTexts) {
    const auto charging = providerFor(Type::chargingStateChanged);
    const auto source = providerFor(Type::powerSourceChanged);
    const auto lowPower = providerFor(Type::lowPowerModeChanged);
    PowerState state = level(90, PowerState::Source::battery);
    state.batteryCharging = true;
    power.setState(state);
    runTask(charging->update({keyOf(Type::chargingStateChanged, QStringLiteral("chargingState"),
                                    RuleComponentValue::string(QStringLiteral("fullyCharged")))}));
    const auto toMains = keyOf(Type::powerSourceChanged, QStringLiteral("powerSource"),
                               RuleComponentValue::string(QStringLiteral("powerAdapter")));
    const auto any = keyOf(Type::powerSourceChanged, QStringLiteral("powerSource"),
                           RuleComponentValue::string(QStringLiteral("any")));
    runTask(source->update({toMains, any}));
    runTask(lowPower->update({keyOf(Type::lowPowerModeChanged, QStringLiteral("lowPowerMode"),
                                    RuleComponentValue::string(QStringLiteral("on")))}));

    state.batteryCharging = false; // charging -> not charging
    power.setState(state);
    EXPECT_TRUE(takeEvents(*charging->eventStream()).empty());
    state.batteryCharging = true;
    power.setState(state);
    state.batteryCharged = true; // charging -> fully charged
    power.setState(state);
    EXPECT_EQ(takeEvents(*charging->eventStream()).size(), 1U);
    EXPECT_TRUE(takeEvents(*source->eventStream()).empty()) << "the source did not change";

    state.source = PowerState::Source::powerAdapter;
    power.setState(state);
    EXPECT_EQ(takeEvents(*source->eventStream()).size(), 2U) << "to mains: both keys";
    state.source = PowerState::Source::battery;
    power.setState(state);
    const auto toBattery = takeEvents(*source->eventStream());
    ASSERT_EQ(toBattery.size(), 1U);
    EXPECT_EQ(toBattery[0].subscriptionKey, any);

    state.lowPowerMode = true;
    power.setState(state);
    state.lowPowerMode = false;
    power.setState(state);
    const auto lowPowerEvents = takeEvents(*lowPower->eventStream());
    ASSERT_EQ(lowPowerEvents.size(), 1U) << "\"on\" only";
    EXPECT_EQ(lowPowerEvents[0].payload.values.at(
                  QStringLiteral("trigger.system.low-power-mode-changed.isLowPowerMode")),
              RuleComponentValue::boolean(true));
}

TEST_F(BatteryTriggerTest, InstancesIgnoreEventsOfOtherKinds) {
    const auto source = providerFor(Type::powerSourceChanged);
    const auto lowPower = providerFor(Type::lowPowerModeChanged);
    power.setState(level(50));
    runTask(source->update({keyOf(Type::powerSourceChanged)}));
    runTask(lowPower->update({keyOf(Type::lowPowerModeChanged)}));
    BatterySnapshot before;
    BatterySnapshot after;
    after.powerSource = QStringLiteral("battery");
    after.isLowPowerModeEnabled = true;
    // Both changes, but the event says only low power: the source instance keeps out.
    source->handleMonitorEvent({{BatteryPowerMonitor::EventType::lowPowerModeChanged}, before, after});
    lowPower->handleMonitorEvent({{BatteryPowerMonitor::EventType::powerStateChanged}, before, after});
    EXPECT_TRUE(takeEvents(*source->eventStream()).empty());
    EXPECT_TRUE(takeEvents(*lowPower->eventStream()).empty());
    power.setState(level(10)); // only the level changes
    EXPECT_TRUE(takeEvents(*source->eventStream()).empty());
}

TEST_F(BatteryTriggerTest, AnUnreachableMonitorFailsTheStartAndClearsTheKeys) {
    const auto provider = providerFor(Type::powerSourceChanged);
    power.setReachable(false);
    try {
        runTask(provider->update({keyOf(Type::powerSourceChanged)}));
        ADD_FAILURE() << "no failure";
    } catch (const RuleTriggerReconcileFailure& failure) {
        EXPECT_EQ(failure.code(), u"battery_monitor_start_failed");
        EXPECT_EQ(failure.message(), u"The battery monitor could not be started.");
    }
    EXPECT_TRUE(provider->activeSubscriptions().isEmpty());
    EXPECT_EQ(monitor.subscriptionCount(), 0U);
    power.setReachable(true);
    runTask(provider->update({keyOf(Type::powerSourceChanged)}));
    EXPECT_EQ(monitor.subscriptionCount(), 1U);
}

TEST_F(BatteryTriggerTest, EmptyingTheKeysWhileSubscribingReleasesTheToken) {
    const auto provider = providerFor(Type::powerSourceChanged);
    power.holdAnswers();
    auto starting = provider->update({keyOf(Type::powerSourceChanged)});
    EXPECT_EQ(monitor.subscriptionCount(), 1U) << "the subscription is on its way";
    auto emptying = provider->update({});
    power.answer();
    runTask(std::move(starting));
    runTask(std::move(emptying));
    EXPECT_EQ(monitor.subscriptionCount(), 0U);
    EXPECT_FALSE(monitor.isWatchingPowerSupply());
    EXPECT_FALSE(provider->isObserving());
}

} // namespace
} // namespace mivo::test
