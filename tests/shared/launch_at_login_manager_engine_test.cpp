#include "platform/notification_hub.h"
#include "platform/sim/simulated_launch_at_login.h"
#include "shared/app_notification_names.h"
#include "shared/launch_at_login_manager.h"
#include "support/task_helpers.h"

#include <gtest/gtest.h>

namespace mivo::test {
namespace {

using Status = LaunchAtLogin::Status;
using State = LaunchAtLoginManager::StatusState;

class LaunchAtLoginManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        hub.observe(AppNotificationNames::launchAtLoginStatusDidChange, &hub,
                    [this](const QVariantMap&) { ++posts; });
    }

    SimulatedLaunchAtLogin service;
    NotificationHub hub;
    int posts = 0;
};

TEST_F(LaunchAtLoginManagerTest, EachServiceStatusHasItsState) {
    const State approval{
        false, true,
        QStringLiteral("Allow Mivo in System Settings > General > Login Items to finish enabling "
                       "Launch at Login.")};
    const std::vector<std::pair<Status, State>> cases = {
        {Status::notRegistered, State{}},
        {Status::enabled, State{true, false, std::nullopt}},
        {Status::requiresApproval, approval},
        {Status::notFound,
         State{false, false, QStringLiteral("Mivo could not be registered as a Login Item.")}},
        {static_cast<Status>(42),
         State{false, false, QStringLiteral("Launch at Login status is unavailable.")}},
    };
    for (const auto& [status, state] : cases) {
        EXPECT_EQ(LaunchAtLoginManager::stateFor(status), state)
            << launchAtLoginStatusName(status).toStdString();
    }
}

TEST_F(LaunchAtLoginManagerTest, EnablingRegistersAndPostsOnce) {
    LaunchAtLoginManager manager(service, hub);
    runTask(manager.setEnabled(true));
    EXPECT_EQ(service.registrationCount(), 1);
    EXPECT_EQ(manager.statusState(), (State{true, false, std::nullopt}));
    EXPECT_FALSE(manager.isUpdating());
    EXPECT_EQ(posts, 1);

    // Already enabled: nothing happens and nothing is posted.
    runTask(manager.setEnabled(true));
    EXPECT_EQ(service.registrationCount(), 1);
    EXPECT_EQ(posts, 1);
}

TEST_F(LaunchAtLoginManagerTest, ARegistrationAwaitingApprovalShowsTheApprovalMessage) {
    service.setStatusAfterRegistering(Status::requiresApproval);
    LaunchAtLoginManager manager(service, hub);
    runTask(manager.setEnabled(true));
    EXPECT_FALSE(manager.statusState().isEnabled);
    EXPECT_TRUE(manager.statusState().requiresApproval);
    EXPECT_EQ(manager.statusState(), LaunchAtLoginManager::stateFor(Status::requiresApproval));
    EXPECT_EQ(posts, 1);
}

TEST_F(LaunchAtLoginManagerTest, AFailedChangeKeepsTheServiceStateWithTheError) {
    LaunchAtLoginManager manager(service, hub);
    service.setFailure(QStringLiteral("The login entry could not be written: disk full"));
    runTask(manager.setEnabled(true));
    EXPECT_EQ(manager.statusState(),
              (State{false, false, QStringLiteral("The login entry could not be written: disk full")}));
    EXPECT_EQ(posts, 1);

    service.setFailure(std::nullopt);
    service.setStatus(Status::enabled);
    manager.refreshStatus();
    service.setFailure(QStringLiteral("The login entry could not be removed: denied"));
    runTask(manager.setEnabled(false));
    EXPECT_EQ(manager.statusState(),
              (State{true, false, QStringLiteral("The login entry could not be removed: denied")}));
    EXPECT_EQ(posts, 2);
}

TEST_F(LaunchAtLoginManagerTest, ASecondChangeDuringOneInProgressReturnsAtOnce) {
    service.setStatus(Status::enabled);
    LaunchAtLoginManager manager(service, hub);
    service.holdUnregistration();
    TaskProbe<void> off(manager.setEnabled(false));
    EXPECT_TRUE(manager.isUpdating());
    EXPECT_FALSE(off.done());

    runTask(manager.setEnabled(true));
    EXPECT_EQ(service.registrationCount(), 0);
    EXPECT_EQ(posts, 0);

    service.releaseUnregistration();
    ASSERT_TRUE(off.done());
    EXPECT_FALSE(manager.isUpdating());
    EXPECT_EQ(manager.statusState(), State{});
    EXPECT_EQ(posts, 1);
}

} // namespace
} // namespace mivo::test
