#include "app/launch_steps.h"
#include "platform/sim/memory_settings.h"
#include "platform/sim/simulated_updater.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

TEST(LaunchSteps, TextSubstitutionsReadFalseAfterEveryLaunch) {
    MemorySettings settings;
    for (const char* key : kTextSubstitutionDefaults) {
        settings.setValue(QString::fromLatin1(key), true);
    }
    switchOffTextSubstitutions(settings);
    for (const char* key : kTextSubstitutionDefaults) {
        EXPECT_EQ(settings.value(QString::fromLatin1(key)), QVariant(false)) << key;
    }
}

TEST(LaunchSteps, UpdaterStartFollowsTheUsersChoicesAfterTheFirstLaunch) {
    using Check = Updater::Check;
    struct Case {
        const char* name;
        bool launchedBefore, checks, downloads;
        bool checksAfter, downloadsAfter;
        std::vector<Check> started;
    };
    const Case cases[] = {
        {"first launch: checks on, downloads off", false, false, true, true, false, {Check::interactive}},
        {"later, both off: no check", true, false, false, false, false, {}},
        {"later, downloads imply checks", true, false, true, true, true, {Check::background}},
        {"later, checks only: shown to the user", true, true, false, true, false, {Check::interactive}},
    };
    for (const Case& c : cases) {
        SimulatedUpdater updater;
        updater.launchedBefore = c.launchedBefore;
        updater.automaticChecks = c.checks;
        updater.automaticDownloads = c.downloads;
        startSoftwareUpdater(updater);
        EXPECT_EQ(updater.starts, 1) << c.name;
        EXPECT_TRUE(updater.launchedBefore) << c.name;
        EXPECT_EQ(updater.automaticChecks, c.checksAfter) << c.name;
        EXPECT_EQ(updater.automaticDownloads, c.downloadsAfter) << c.name;
        EXPECT_EQ(updater.checks, c.started) << c.name;
    }
}

} // namespace
} // namespace mivo
