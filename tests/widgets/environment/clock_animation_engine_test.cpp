#include "platform/sim/simulated_clock.h"
#include "widgets/environment/clock_animation.h"
#include "widgets/environment/rule_flow_animation.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

using namespace std::chrono_literals;

struct Recorded {
    QList<qreal> values;
    int finishes = 0;
};

void record(ClockAnimation& animation, Recorded& into) {
    QObject::connect(&animation, &ClockAnimation::valueChanged,
                     [&into](qreal value) { into.values.append(value); });
    QObject::connect(&animation, &ClockAnimation::finished, [&into] { ++into.finishes; });
}

TEST(ClockAnimationTest, MovesAlongItsCurveOnTheClockAndLandsOnTheTarget) {
    SimulatedClock clock;
    ClockAnimation animation(clock, logToggleEaseInOut(), logToggleDuration);
    Recorded seen;
    record(animation, seen);
    animation.animateTo(1);
    EXPECT_TRUE(animation.isRunning());
    EXPECT_EQ(animation.value(), 0);

    clock.advance(80ms);
    // Half the time of an ease-in-out is half the way.
    EXPECT_NEAR(animation.value(), 0.5, 0.01);
    EXPECT_EQ(seen.finishes, 0);
    clock.advance(48ms);
    EXPECT_NEAR(animation.value(), logToggleEaseInOut().valueForProgress(0.8), 0.001);

    clock.advance(32ms);
    EXPECT_EQ(animation.value(), 1);
    EXPECT_FALSE(animation.isRunning());
    EXPECT_EQ(seen.finishes, 1);
    EXPECT_EQ(seen.values.last(), 1);
    // The values only climb, and nothing fires once it is done.
    EXPECT_TRUE(std::is_sorted(seen.values.begin(), seen.values.end()));
    const qsizetype steps = seen.values.size();
    clock.advance(1s);
    EXPECT_EQ(seen.values.size(), steps);
    EXPECT_EQ(clock.pendingTimerCount(), 0u);
}

TEST(ClockAnimationTest, AnInterruptedMoveTurnsBackFromWhereItStands) {
    SimulatedClock clock;
    ClockAnimation animation(clock, ruleFlowEaseOut(), ruleFlowEaseOutDuration);
    Recorded seen;
    record(animation, seen);
    animation.animateTo(1);
    clock.advance(96ms);
    const qreal turned = animation.value();
    ASSERT_GT(turned, 0.3);
    ASSERT_LT(turned, 1);

    animation.animateTo(0);
    clock.advance(16ms);
    EXPECT_LT(animation.value(), turned);
    EXPECT_GT(animation.value(), 0);
    // The way back takes the whole duration from the turn; the first move never finishes.
    clock.advance(ruleFlowEaseOutDuration - 32ms);
    EXPECT_GT(animation.value(), 0);
    EXPECT_EQ(seen.finishes, 0);
    clock.advance(16ms);
    EXPECT_EQ(animation.value(), 0);
    EXPECT_EQ(seen.finishes, 1);
}

TEST(ClockAnimationTest, RepeatsAndJumpsStartNothing) {
    SimulatedClock clock;
    ClockAnimation animation(clock, logToggleEaseInOut(), logToggleDuration, 1);
    Recorded seen;
    record(animation, seen);
    // Already there: nothing moves.
    animation.animateTo(1);
    EXPECT_FALSE(animation.isRunning());
    animation.animateTo(0);
    clock.advance(32ms);
    // Asking again for the same target keeps the running move on its schedule.
    animation.animateTo(0);
    clock.advance(128ms);
    EXPECT_EQ(animation.value(), 0);
    EXPECT_EQ(seen.finishes, 1);

    animation.animateTo(1);
    clock.advance(16ms);
    animation.jumpTo(0.25);
    EXPECT_FALSE(animation.isRunning());
    EXPECT_EQ(animation.value(), 0.25);
    EXPECT_EQ(animation.target(), 0.25);
    clock.advance(1s);
    EXPECT_EQ(animation.value(), 0.25);
    EXPECT_EQ(seen.finishes, 1);
}

} // namespace
} // namespace mivo
