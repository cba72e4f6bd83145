#include "triggers/window_lifecycle_transition_resolver.h"

#include <gtest/gtest.h>

namespace mivo::test {
namespace {

using Kind = WindowLifecycleEventKind;
using WindowLifecycleTransitionResolver::Transition;

ApplicationWindowSnapshot window(const QString& id, bool minimized = false, const QString& title = {}) {
    ApplicationWindowSnapshot snapshot;
    snapshot.appName = QStringLiteral("Editor");
    snapshot.processIdentifier = 42;
    snapshot.windowIdentifier = id;
    snapshot.windowTitle = title;
    snapshot.isMinimized = minimized;
    return snapshot;
}

WindowSnapshotMap windows(std::initializer_list<ApplicationWindowSnapshot> snapshots) {
    WindowSnapshotMap map;
    for (const ApplicationWindowSnapshot& snapshot : snapshots) {
        map.insert(snapshot.windowIdentifier, snapshot);
    }
    return map;
}

struct Flags {
    bool created = true;
    bool closed = true;
    bool minimized = true;
};

struct Case {
    const char* name;
    WindowSnapshotMap previous;
    WindowSnapshotMap current;
    Flags flags;
    std::vector<Transition> expected;
};

TEST(WindowLifecycleTransitionResolver, ResolvesTheChangeBetweenTwoReads) {
    const std::vector<Case> cases = {
        {"first read: every window created with the full count",
         {},
         windows({window("9"), window("10")}),
         {true, false, false},
         {{Kind::created, window("10"), 2}, {Kind::created, window("9"), 2}}},
        {"all closed: each with count 0",
         windows({window("3"), window("1")}),
         {},
         {false, true, false},
         {{Kind::closed, window("1"), 0}, {Kind::closed, window("3"), 0}}},
        {"new and already minimised is only created",
         windows({window("1")}),
         windows({window("1"), window("2", true)}),
         {},
         {{Kind::created, window("2", true), 2}}},
        {"restored or retitled yields nothing",
         windows({window("1", true), window("2", false, "old")}),
         windows({window("1", false), window("2", false, "new")}),
         {},
         {}},
        {"minimised carries the new snapshot and no count",
         windows({window("1", false, "old")}),
         windows({window("1", true, "new")}),
         {},
         {{Kind::minimized, window("1", true, "new"), std::nullopt}}},
        {"a changed identifier is closed then created",
         windows({window("111")}),
         windows({window("222")}),
         {},
         {{Kind::closed, window("111"), 1}, {Kind::created, window("222"), 1}}},
        {"closed before minimised before created, each sorted as text",
         windows({window("9", false, "gone"), window("10", false, "gone too"), window("5"), window("50")}),
         windows({window("5", true), window("50", true), window("7"), window("60")}),
         {},
         {{Kind::closed, window("10", false, "gone too"), 4},
          {Kind::closed, window("9", false, "gone"), 4},
          {Kind::minimized, window("5", true), std::nullopt},
          {Kind::minimized, window("50", true), std::nullopt},
          {Kind::created, window("60"), 4},
          {Kind::created, window("7"), 4}}},
        {"only the asked kinds",
         windows({window("1"), window("2")}),
         windows({window("2", true), window("3")}),
         {false, false, true},
         {{Kind::minimized, window("2", true), std::nullopt}}},
        {"all flags false: nothing",
         windows({window("1"), window("2")}),
         windows({window("2", true), window("3")}),
         {false, false, false},
         {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WindowLifecycleTransitionResolver::transitions(c.previous, c.current, c.flags.created,
                                                                 c.flags.closed, c.flags.minimized),
                  c.expected)
            << c.name;
    }
}

TEST(WindowLifecycleTransitionResolver, EventKindsGoByTheirText) {
    for (Kind kind : {Kind::created, Kind::closed, Kind::minimized}) {
        EXPECT_EQ(windowLifecycleEventKindNamed(windowLifecycleEventKindName(kind)), kind);
    }
    EXPECT_EQ(windowLifecycleEventKindName(Kind::minimized), QStringLiteral("minimized"));
    EXPECT_EQ(windowLifecycleEventKindNamed(QStringLiteral("Created")), std::nullopt);
}

} // namespace
} // namespace mivo::test
