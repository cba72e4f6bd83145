#include "ui/app_state/app_window_lifecycle_coordinator.h"
#include "ui/workspace/rule_navigation_coordinator.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

class RuleNavigationCoordinatorTest : public ::testing::Test {
protected:
    const QUuid first = QUuid::fromString(QStringLiteral("{00000000-0000-0000-0000-000000000001}"));
    const QUuid second = QUuid::fromString(QStringLiteral("{00000000-0000-0000-0000-000000000002}"));
    AppWindowLifecycleCoordinator lifecycle;
    int activations = 0;
    int opens = 0;
    RuleNavigationCoordinator navigation{lifecycle, [this] {
                                             ++activations;
                                         }};
};

TEST_F(RuleNavigationCoordinatorTest, TheLaterRequestWinsAndTheWindowOpensEachTime) {
    navigation.setOpenMainWindow([this] { ++opens; });
    navigation.openRule(first);
    navigation.openRule(second);
    EXPECT_EQ(navigation.requestedRuleID(), second);
    EXPECT_EQ(opens, 2);
    EXPECT_EQ(activations, 2);
    EXPECT_TRUE(lifecycle.isMainWindowVisible());
}

TEST_F(RuleNavigationCoordinatorTest, ARequestBeforeTheWindowCanOpenWaitsForIt) {
    navigation.openRule(first);
    EXPECT_TRUE(lifecycle.isMainWindowVisible());
    EXPECT_EQ(opens, 0);

    navigation.setOpenMainWindow([this] { ++opens; });
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(activations, 2);

    // Installed again once the request was served and cleared: nothing opens.
    navigation.clearRequest(first);
    navigation.setOpenMainWindow([this] { ++opens; });
    EXPECT_EQ(opens, 1);
}

TEST_F(RuleNavigationCoordinatorTest, ClearingAnotherRuleLeavesTheRequest) {
    navigation.openRule(second);
    navigation.clearRequest(first);
    EXPECT_EQ(navigation.requestedRuleID(), second);
    navigation.clearRequest(second);
    EXPECT_EQ(navigation.requestedRuleID(), std::nullopt);
}

} // namespace
} // namespace mivo
