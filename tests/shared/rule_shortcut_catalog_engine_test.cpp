#include "shared/rule_shortcut_catalog_snapshot.h"
#include "simulated_platform_fixture.h"
#include "support/task_helpers.h"

#include <gtest/gtest.h>

using namespace mivo;
using namespace std::chrono_literals;
using Snapshot = RuleShortcutCatalogSnapshot;

TEST(ShortcutListing, NamesAreTrimmedDistinctAndInNaturalOrder) {
    struct Case {
        std::optional<QString> listing;
        QStringList names;
        Snapshot::State state;
    };
    const Case cases[] = {
        {QStringLiteral("B\nA\n\n   \n  C  \nA\r\n"), {"A", "B", "C"}, Snapshot::State::available()},
        {QStringLiteral("\n \n\t\n"), {}, Snapshot::State::available()},
        {QStringLiteral("Step 10\nstep 2\nAlpha\u2029beta"),
         {"Alpha", "beta", "step 2", "Step 10"},
         Snapshot::State::available()},
        {std::nullopt, {}, Snapshot::State::unavailable(QStringLiteral("Shortcuts could not be checked."))},
    };
    for (const auto& c : cases) {
        const Snapshot snapshot = Snapshot::fromListing(c.listing);
        EXPECT_EQ(snapshot.names, c.names) << c.listing.value_or("(failed)").toStdString();
        EXPECT_EQ(snapshot.state, c.state);
    }
}

TEST(ShortcutCatalog, StoresEachChangeWithARevisionAndOneAnnouncement) {
    test::SimulatedPlatform sim;
    test::NotificationCounter changes(sim.hub, QStringLiteral("shortcutCatalogDidChange"));
    RuleShortcutCatalog catalog(sim.scripts, sim.clock, sim.hub);
    EXPECT_EQ(catalog.cached(), (Snapshot{{}, Snapshot::State::checking()}));
    EXPECT_EQ(catalog.revision(), 0);

    sim.scripts.setShortcutNames({"Resize", "Archive"});
    auto loaded = test::runTask(catalog.load());
    EXPECT_EQ(loaded.names, (QStringList{"Archive", "Resize"}));
    EXPECT_EQ(catalog.cached(), loaded);
    EXPECT_EQ(catalog.revision(), 1);
    EXPECT_EQ(changes.count(), 1);

    test::runTask(catalog.load());
    EXPECT_EQ(catalog.revision(), 1) << "an equal list changes nothing";
    EXPECT_EQ(changes.count(), 1);

    sim.scripts.setListingFails(true);
    loaded = test::runTask(catalog.load());
    EXPECT_TRUE(loaded.names.isEmpty()) << "a failed listing shows no names even if the tool printed some";
    EXPECT_EQ(loaded.state.kind, Snapshot::Kind::unavailable);
    EXPECT_EQ(catalog.revision(), 2);
    EXPECT_EQ(changes.count(), 2);
}

TEST(ShortcutCatalog, AListingThatHangsEndsAfterTenSecondsAsUnavailable) {
    test::SimulatedPlatform sim;
    RuleShortcutCatalog catalog(sim.scripts, sim.clock, sim.hub);
    sim.scripts.setShortcutNames({"Resize"});
    sim.scripts.setListingDuration(1h);
    test::TaskProbe<Snapshot> loading(catalog.load());
    sim.clock.advance(10s);
    ASSERT_TRUE(loading.done());
    EXPECT_EQ(loading.value().state.kind, Snapshot::Kind::unavailable);
    EXPECT_EQ(sim.clock.pendingTimerCount(), 0u);
}
