#include "shared/app_permission_state.h"
#include "shared/system_permissions.h"
#include "simulated_platform_fixture.h"
#include "support/task_helpers.h"

#include <gtest/gtest.h>

namespace mivo::test {
namespace {

using Kind = AppPermissionState::Kind;

TEST(AppPermissionState, OnlyAnAllowedPermissionIsGrantedScreenRecordingFirst) {
    SimulatedPlatform sim;
    SystemPermissions permissions{sim.platform};
    sim.probe.setStatus(ProbedPermission::ScreenRecording, ProbedStatus::Allowed);
    sim.probe.setStatus(ProbedPermission::Accessibility, ProbedStatus::NotDetermined);
    // Not known yet: still checking, which is no grant.
    EXPECT_EQ(AppPermissionState::currentStates(permissions.cache()),
              (QList<AppPermissionState>{{Kind::screenRecording, false}, {Kind::accessibility, false}}));

    TaskProbe<void> refresh(permissions.cache().refreshAll());
    ASSERT_TRUE(detail::spinUntil(
        [&] {
            sim.clock.runDue();
            return refresh.done();
        },
        5000ms));
    EXPECT_EQ(AppPermissionState::currentStates(permissions.cache()),
              (QList<AppPermissionState>{{Kind::screenRecording, true}, {Kind::accessibility, false}}));
}

TEST(AppPermissionState, KindsHaveTheirRawValues) {
    EXPECT_EQ(AppPermissionState::kindFromRawValue(QStringLiteral("screenRecording")), Kind::screenRecording);
    EXPECT_EQ(AppPermissionState::kindFromRawValue(QStringLiteral("accessibility")), Kind::accessibility);
    EXPECT_EQ(AppPermissionState::kindFromRawValue(QStringLiteral("bluetooth")), std::nullopt);
}

} // namespace
} // namespace mivo::test
