#include "platform/permission_probe.h"

#include <QLoggingCategory>
#include <gtest/gtest.h>

using namespace mivo;

TEST(PermissionLogText, NamesPermissionAndState) {
    const std::tuple<ProbedPermission, ProbedStatus, const char*> cases[] = {
        {ProbedPermission::LaunchAtLogin, ProbedStatus::Allowed, "launch at login is now allowed"},
        {ProbedPermission::Notifications, ProbedStatus::Unsupported, "notifications is now unsupported"},
        {ProbedPermission::ScreenRecording, ProbedStatus::Denied, "screen recording is now denied"},
        {ProbedPermission::AutomationSafari, ProbedStatus::NotDetermined,
         "automation of Safari is now not determined"},
    };
    for (const auto& [permission, status, expected] : cases) {
        QString line;
        QDebug(&line).nospace() << permission << " is now " << status;
        EXPECT_EQ(line, QString::fromUtf8(expected));
    }
}
