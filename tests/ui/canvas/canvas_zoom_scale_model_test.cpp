#include "platform/sim/simulated_clock.h"
#include "ui/canvas/rule_flow_zoom_scale_model.h"

#include <gtest/gtest.h>

namespace mivo::test {
namespace {

using namespace std::chrono_literals;

struct CanvasZoomScaleModel : ::testing::Test {
    CanvasZoomScaleModel() {
        model.setOnScaleChange([this] { changes.push_back({model.layoutScale(), model.visualScale()}); });
    }
    SimulatedClock clock;
    RuleFlowZoomScaleModel model{clock, 1.0};
    std::vector<std::pair<qreal, qreal>> changes;
};

TEST_F(CanvasZoomScaleModel, AQuietPauseCommitsTheLastStepOnce) {
    for (qreal scale : {1.1, 1.2, 1.3, 1.4, 1.5}) {
        model.setScale(scale);
        clock.advance(20ms);
    }
    EXPECT_EQ(model.layoutScale(), 1.0);
    EXPECT_DOUBLE_EQ(model.visualScale(), 1.5);
    ASSERT_EQ(changes.size(), 5u);
    // The fifth step came 80 ms after creation: the commit waits 0.1 s, not less.
    clock.advance(79ms);
    EXPECT_TRUE(model.hasPendingCommit());
    clock.advance(1ms);
    EXPECT_FALSE(model.hasPendingCommit());
    EXPECT_EQ(model.layoutScale(), 1.5);
    EXPECT_EQ(model.visualScale(), 1.0);
    clock.advance(1s);
    ASSERT_EQ(changes.size(), 6u);
    EXPECT_EQ(changes.back(), std::make_pair(1.5, 1.0));
}

TEST_F(CanvasZoomScaleModel, CommitsAreAtLeastTheIntervalApart) {
    // Creation counts as a commit.
    model.setScale(1.1);
    clock.advance(159ms);
    EXPECT_EQ(model.layoutScale(), 1.0);
    clock.advance(1s);
    model.setScale(1.2);
    clock.advance(100ms);
    ASSERT_EQ(model.layoutScale(), 1.2);
    clock.advance(50ms);
    model.setScale(1.44);
    clock.advance(109ms);
    EXPECT_EQ(model.layoutScale(), 1.2);
    EXPECT_DOUBLE_EQ(model.visualScale(), 1.2);
    clock.advance(1ms);
    EXPECT_EQ(model.layoutScale(), 1.44);
}

TEST_F(CanvasZoomScaleModel, ResetDropsThePendingCommit) {
    model.setScale(1.7);
    model.resetScale(1.0);
    EXPECT_EQ(model.layoutScale(), 1.0);
    EXPECT_EQ(model.visualScale(), 1.0);
    clock.advance(1s);
    EXPECT_EQ(model.layoutScale(), 1.0);
    EXPECT_EQ(changes.size(), 2u);
}

TEST_F(CanvasZoomScaleModel, ScalesNeverFallBelowTheFloorAndEqualStepsStillCommit) {
    model.setScale(0);
    EXPECT_DOUBLE_EQ(model.visualScale(), 0.001);
    clock.advance(1s);
    EXPECT_EQ(model.layoutScale(), 0.001);
    model.setScale(0.001);
    EXPECT_EQ(model.visualScale(), 1.0);
    clock.advance(1s);
    EXPECT_EQ(changes.size(), 4u);
    RuleFlowZoomScaleModel negative(clock, -2);
    EXPECT_EQ(negative.layoutScale(), 0.001);
}

} // namespace
} // namespace mivo::test
