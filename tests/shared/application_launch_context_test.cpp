#include "shared/application_launch_context.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

TEST(ApplicationLaunchContext, AutostartOptionIsALoginItemStart) {
    struct Case {
        QStringList arguments;
        ApplicationLaunchReason expected;
    };
    const std::vector<Case> cases = {
        {{"/usr/bin/mivo"}, ApplicationLaunchReason::regular},
        {{"/usr/bin/mivo", "--autostart"}, ApplicationLaunchReason::loginItem},
        {{"/usr/bin/mivo", "mivo://import/?url=x", "--autostart"}, ApplicationLaunchReason::loginItem},
        {{"/usr/bin/mivo", "--autostart=no"}, ApplicationLaunchReason::regular},
        // The program's own name is no option.
        {{"--autostart"}, ApplicationLaunchReason::regular},
        {{}, ApplicationLaunchReason::regular},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(detectLaunchReason(c.arguments), c.expected) << c.arguments.join(' ').toStdString();
    }
}

TEST(ApplicationLaunchContext, TheFirstRecordedReasonWins) {
    ApplicationLaunchContext context;
    EXPECT_EQ(context.launchReason(), ApplicationLaunchReason::undetermined);
    context.recordLaunchReason(ApplicationLaunchReason::loginItem);
    context.recordLaunchReason(ApplicationLaunchReason::regular);
    EXPECT_EQ(context.launchReason(), ApplicationLaunchReason::loginItem);
}

} // namespace
} // namespace mivo
