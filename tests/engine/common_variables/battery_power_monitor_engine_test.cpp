#include "engine/common_variables/battery_power_monitor.h"
#include "platform/sim/simulated_power_source.h"
#include "support/task_helpers.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

using Type = BatteryPowerMonitor::EventType;

PowerState onBattery(double percentage, bool lowPower = false) {
    return {PowerState::Source::battery, percentage, false, lowPower, false};
}

TEST(BatterySnapshot, LevelIsEnergyOverFullEnergyInWholePercent) {
    struct Case {
        std::optional<double> current, maximum;
        std::optional<double> level;
    };
    const Case cases[] = {
        {57, 100, 57},   {1, 3, 33}, {1, 8, 13}, {1, 0, std::nullopt}, {std::nullopt, 100, std::nullopt},
        {120, 100, 120}, // not limited to 100
    };
    for (const Case& c : cases) {
        PowerState state;
        state.batteryPercentage = batteryPercentage(c.current, c.maximum);
        EXPECT_EQ(BatterySnapshot::of(state).batteryLevel, c.level)
            << c.current.value_or(-1) << " of " << c.maximum.value_or(-1);
    }
}

TEST(BatterySnapshot, ChargingStateAndChanges) {
    BatterySnapshot charging;
    charging.isCharging = true;
    BatterySnapshot full = charging;
    full.isCharged = true;
    EXPECT_EQ(charging.chargingState(), u"charging");
    EXPECT_EQ(full.chargingState(), u"fullyCharged") << "charged wins over charging";
    EXPECT_EQ(BatterySnapshot{}.chargingState(), u"notCharging");

    EXPECT_TRUE(batteryChanges(std::nullopt, full).empty()) << "the first reading is no change";
    EXPECT_EQ(batteryChanges(charging, full), std::set{BatteryChange::chargingStateChanged});
    BatterySnapshot fullNotCharging = full;
    fullNotCharging.isCharging = false;
    EXPECT_TRUE(batteryChanges(full, fullNotCharging).empty()) << "charged stays charged";
    BatterySnapshot levelled = charging;
    levelled.batteryLevel = 50;
    levelled.powerSource = QStringLiteral("battery");
    levelled.isLowPowerModeEnabled = true;
    EXPECT_EQ(batteryChanges(charging, levelled),
              (std::set{BatteryChange::powerSourceChanged, BatteryChange::batteryLevelChanged,
                        BatteryChange::lowPowerModeChanged}));
}

class BatteryPowerMonitorTest : public ::testing::Test {
protected:
    QUuid subscribe(std::set<Type> types, std::vector<BatteryPowerMonitor::Event>& into) {
        const auto token = test::runTask(monitor.subscribe(
            std::move(types), [&into](const BatteryPowerMonitor::Event& event) { into.push_back(event); }));
        EXPECT_TRUE(token.has_value());
        return token.value_or(QUuid());
    }

    SimulatedPowerSource power;
    BatteryPowerMonitor monitor{&power};
};

TEST_F(BatteryPowerMonitorTest, LowPowerSubscribersAloneLeaveThePowerSupplyUnwatched) {
    power.setState(onBattery(50));
    std::vector<BatteryPowerMonitor::Event> events;
    subscribe({Type::lowPowerModeChanged}, events);
    EXPECT_FALSE(monitor.isWatchingPowerSupply());
    EXPECT_TRUE(monitor.isWatchingLowPowerMode());

    power.setState(onBattery(40));
    EXPECT_TRUE(events.empty()) << "a level change alone calls nobody";

    power.setState(onBattery(40, true));
    ASSERT_EQ(events.size(), 1U);
    EXPECT_EQ(events[0].types, (std::set{Type::powerStateChanged, Type::lowPowerModeChanged}))
        << "the level change is noticed with the low-power one";
    EXPECT_EQ(events[0].previousSnapshot.batteryLevel, 50.0);
    EXPECT_EQ(events[0].currentSnapshot.batteryLevel, 40.0);
}

TEST_F(BatteryPowerMonitorTest, HandlersGetOnlyTheirKindsAndNothingForNoChange) {
    power.setState(onBattery(50));
    std::vector<BatteryPowerMonitor::Event> powerEvents;
    std::vector<BatteryPowerMonitor::Event> lowPowerEvents;
    const QUuid powerToken = subscribe({Type::powerStateChanged}, powerEvents);
    subscribe({Type::lowPowerModeChanged}, lowPowerEvents);

    emit power.powerSupplyChanged(); // a notice that changes nothing
    EXPECT_TRUE(powerEvents.empty());
    power.setState(onBattery(49));
    EXPECT_EQ(powerEvents.size(), 1U);
    EXPECT_TRUE(lowPowerEvents.empty());
    power.setState(onBattery(49, true));
    EXPECT_EQ(powerEvents.size(), 1U) << "the low-power change alone";
    EXPECT_EQ(lowPowerEvents.size(), 1U);

    monitor.unsubscribe(powerToken);
    monitor.unsubscribe(powerToken);
    EXPECT_TRUE(monitor.isWatchingPowerSupply()) << "watches stay until the last subscriber goes";
    EXPECT_EQ(monitor.subscriptionCount(), 1U);
}

TEST_F(BatteryPowerMonitorTest, ANewSubscriberResetsTheBaseline) {
    power.setState(onBattery(50));
    std::vector<BatteryPowerMonitor::Event> events;
    subscribe({Type::powerStateChanged}, events);
    power.setStateSilently(onBattery(45));
    std::vector<BatteryPowerMonitor::Event> later;
    subscribe({Type::powerStateChanged}, later);
    emit power.powerSupplyChanged();
    EXPECT_TRUE(events.empty()) << "the change before the new subscription reaches nobody";
}

TEST_F(BatteryPowerMonitorTest, AnUnreachableServiceGivesNoTokenAndKeepsNothing) {
    power.setReachable(false);
    const auto token = test::runTask(monitor.subscribe({Type::powerStateChanged}, {}));
    EXPECT_FALSE(token.has_value());
    EXPECT_EQ(monitor.subscriptionCount(), 0U);
    EXPECT_FALSE(monitor.isWatchingPowerSupply());
    EXPECT_TRUE(test::runTask(monitor.subscribe({Type::lowPowerModeChanged}, {})).has_value())
        << "low power mode is not UPower's";
}

TEST_F(BatteryPowerMonitorTest, TheLastUnsubscribeStopsEveryWatch) {
    std::vector<BatteryPowerMonitor::Event> events;
    const QUuid a = subscribe({Type::powerStateChanged}, events);
    const QUuid b = subscribe({Type::lowPowerModeChanged}, events);
    monitor.unsubscribe(a);
    monitor.unsubscribe(b);
    EXPECT_FALSE(monitor.isWatchingPowerSupply());
    EXPECT_FALSE(monitor.isWatchingLowPowerMode());
    power.setState(onBattery(10, true));
    EXPECT_TRUE(events.empty());
}

} // namespace
} // namespace mivo
