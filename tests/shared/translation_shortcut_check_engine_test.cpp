#include "shared/translation_shortcut_check.h"
#include "simulated_platform_fixture.h"
#include "support/task_helpers.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace mivo;
using namespace std::chrono_literals;
using Status = RuleSystemPermissionStatus;

namespace {

class TranslationShortcut : public ::testing::Test {
protected:
    void SetUp() override {
        check.setChangeHandler([this] { ++changes; });
    }

    /// Runs a refresh to its end on the simulated clock.
    void refresh() {
        test::TaskProbe<void> running(check.refreshTranslationShortcutStatus());
        sim.clock.runDue();
        ASSERT_TRUE(running.done());
    }

    test::SimulatedPlatform sim;
    TranslationShortcutCheck check{sim.scripts, sim.clock};
    int changes = 0;
};

} // namespace

TEST(TranslationShortcutListing, FindsTheShortcutOnATrimmedLineOnly) {
    const std::pair<const char*, bool> cases[] = {
        {"Mivo.TranslateText", true},
        {"Other\n  Mivo.TranslateText  \nMore", true},
        {"A\r\nMivo.TranslateText\r\n", true},
        {"A\u2028Mivo.TranslateText", true},
        {"mivo.translatetext", false},
        {"Mivo.TranslateText Copy", false},
        {"", false},
    };
    for (const auto& [listing, found] : cases) {
        EXPECT_EQ(TranslationShortcutCheck::listingContainsTranslationShortcut(QString::fromUtf8(listing)),
                  found)
            << listing;
    }
}

TEST_F(TranslationShortcut, StateFollowsTheChecks) {
    EXPECT_EQ(check.translationShortcutStatus(), Status::checking) << "before any check";
    sim.scripts.setShortcutNames({QStringLiteral("Mivo.TranslateText")});
    refresh();
    EXPECT_EQ(check.translationShortcutStatus(), Status::allowed);
    EXPECT_EQ(changes, 1);

    // A slow check: the state stays allowed while it runs, since the Shortcut was found before.
    sim.scripts.setShortcutNames({});
    sim.scripts.setListingDuration(1s);
    sim.clock.advance(2s);
    test::TaskProbe<void> slow(check.refreshTranslationShortcutStatus());
    EXPECT_EQ(check.translationShortcutStatus(), Status::allowed);
    sim.clock.advance(1s);
    ASSERT_TRUE(slow.done());
    EXPECT_EQ(check.translationShortcutStatus(), Status::denied);
    EXPECT_EQ(changes, 2);

    // While a later check runs after a miss, the state is checking.
    sim.clock.advance(2s);
    test::TaskProbe<void> again(check.refreshTranslationShortcutStatus());
    EXPECT_EQ(check.translationShortcutStatus(), Status::checking);
    sim.clock.advance(1s);
    ASSERT_TRUE(again.done());
    EXPECT_EQ(check.translationShortcutStatus(), Status::denied);
    EXPECT_EQ(changes, 2) << "an unchanged answer is not announced";
}

TEST_F(TranslationShortcut, ChecksAtMostEveryTwoSecondsOfContinuousTime) {
    refresh();
    sim.clock.advance(1s);
    refresh();
    EXPECT_EQ(sim.scripts.listingCount(), 1);
    sim.clock.advance(1s);
    refresh();
    EXPECT_EQ(sim.scripts.listingCount(), 2);
    // The wall clock set back an hour does not stop the checks.
    sim.clock.setWallTime(sim.clock.now().addSecs(-3600));
    sim.clock.advance(2s);
    refresh();
    EXPECT_EQ(sim.scripts.listingCount(), 3);
}

TEST_F(TranslationShortcut, AFailedOrHungListingCountsAsNotInstalled) {
    sim.scripts.setListingOutput(QStringLiteral("Mivo.TranslateText"));
    sim.scripts.setListingFails(true);
    refresh();
    EXPECT_EQ(check.translationShortcutStatus(), Status::denied)
        << "a failed listing even if it named the Shortcut";

    sim.scripts.setListingFails(false);
    sim.scripts.setListingDuration(1h);
    sim.clock.advance(2s);
    test::TaskProbe<void> hung(check.refreshTranslationShortcutStatus());
    sim.clock.advance(9999ms);
    EXPECT_FALSE(hung.done());
    sim.clock.advance(1ms);
    ASSERT_TRUE(hung.done()) << "bounded at 10 s";
    EXPECT_EQ(check.translationShortcutStatus(), Status::denied);
    EXPECT_EQ(sim.clock.pendingTimerCount(), 0u) << "the hung listing was stopped";
}

TEST_F(TranslationShortcut, InstallOffersTheFileThenChecksAgain) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Mivo.TranslateText.shortcut"));
    QFile(file).open(QIODevice::WriteOnly);
    TranslationShortcutCheck withFile(sim.scripts, sim.clock, QStringList{dir.filePath("missing"), file});
    withFile.installTranslationShortcut();
    EXPECT_EQ(sim.scripts.importedFiles(), QStringList{file});
    EXPECT_EQ(sim.scripts.listingCount(), 1);

    TranslationShortcutCheck withoutFile(sim.scripts, sim.clock, QStringList{dir.filePath("missing")});
    withoutFile.installTranslationShortcut();
    EXPECT_EQ(sim.scripts.importedFiles().size(), 1);
}

TEST_F(TranslationShortcut, WithoutShortcutsItIsUnsupportedAndNeverChecks) {
    sim.scripts.setSupported(false);
    refresh();
    check.installTranslationShortcut();
    EXPECT_EQ(check.translationShortcutStatus(), Status::unsupported);
    EXPECT_EQ(sim.scripts.listingCount(), 0);
    EXPECT_EQ(changes, 0);
}
