#include "ui/app_state/app_window_lifecycle_coordinator.h"

#include <gtest/gtest.h>
#include <vector>

namespace mivo {
namespace {

class AppWindowLifecycleCoordinatorTest : public ::testing::Test {
protected:
    std::vector<ActivationPolicy> applied;
    AppWindowLifecycleCoordinator coordinator{[this](ActivationPolicy policy) {
        applied.push_back(policy);
    }};
};

constexpr auto regular = ActivationPolicy::regular;
constexpr auto accessory = ActivationPolicy::accessory;

TEST_F(AppWindowLifecycleCoordinatorTest, AContentPanelKeepsTheRegularPolicyAfterTheMainWindowCloses) {
    coordinator.noteMainWindowShown();
    coordinator.setContentWindowCount(1);
    coordinator.noteMainWindowClosed();
    coordinator.setContentWindowCount(0);
    EXPECT_EQ(applied, (std::vector{regular, regular, regular, accessory}));
}

TEST_F(AppWindowLifecycleCoordinatorTest, TheLogWindowAloneKeepsTheRegularPolicy) {
    coordinator.noteMainWindowShown();
    coordinator.noteLogWindowShown();
    coordinator.noteMainWindowClosed();
    EXPECT_EQ(coordinator.activationPolicy(), regular);
    coordinator.noteLogWindowClosed();
    EXPECT_EQ(applied, (std::vector{regular, regular, regular, accessory}));
}

TEST_F(AppWindowLifecycleCoordinatorTest, ANegativePanelCountIsStoredAsZeroAndThePolicyIsAppliedEveryTime) {
    coordinator.setContentWindowCount(-3);
    EXPECT_EQ(coordinator.contentWindowCount(), 0);
    coordinator.noteMainWindowClosed();
    EXPECT_EQ(applied, (std::vector{accessory, accessory}));
}

} // namespace
} // namespace mivo
