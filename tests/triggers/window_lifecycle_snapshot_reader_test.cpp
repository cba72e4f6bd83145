#include "triggers/window_elements.h"
#include "triggers/window_lifecycle_snapshot_reader.h"

#include <gtest/gtest.h>

namespace mivo::test {
namespace {

namespace Reader = WindowLifecycleSnapshotReader;

Reader::Request request(std::optional<QList<WindowElement>> windows, WindowSnapshotMap previous = {}) {
    return {std::move(windows),
            QStringLiteral("Editor"),
            QStringLiteral("org.example.editor"),
            QStringLiteral("/usr/bin/editor"),
            42,
            std::move(previous)};
}

ApplicationWindowSnapshot previousSnapshot(const QString& id) {
    ApplicationWindowSnapshot snapshot;
    snapshot.windowIdentifier = id;
    snapshot.windowTitle = QStringLiteral("Before");
    snapshot.frame = {1, 2, 3, 4};
    snapshot.isMinimized = true;
    return snapshot;
}

TEST(WindowLifecycleSnapshotReader, ReadsStandardWindowsWithTheApplication) {
    const Reader::ReadResult result = Reader::read(request(QList<WindowElement>{standardWindow(7)}));
    ASSERT_TRUE(result);
    ASSERT_EQ(result->keys(), QStringList{QStringLiteral("7")});
    const ApplicationWindowSnapshot& snapshot = result->value(QStringLiteral("7")).snapshot;
    EXPECT_EQ(snapshot.appName, QStringLiteral("Editor"));
    EXPECT_EQ(snapshot.bundleIdentifier, QStringLiteral("org.example.editor"));
    EXPECT_EQ(snapshot.applicationPath, QStringLiteral("/usr/bin/editor"));
    EXPECT_EQ(snapshot.processIdentifier, 42);
    EXPECT_EQ(snapshot.windowIdentifier, QStringLiteral("7"));
    EXPECT_EQ(snapshot.windowTitle, QStringLiteral("Doc"));
    EXPECT_EQ(snapshot.frame, (ApplicationWindowFrame{10, 20, 300, 200}));
    EXPECT_FALSE(snapshot.isMinimized);
    EXPECT_EQ(result->value(QStringLiteral("7")).element, standardWindow(7));
}

TEST(WindowLifecycleSnapshotReader, EmptyListReadsAndUnreadableListOrRoleFails) {
    const Reader::ReadResult empty = Reader::read(request(QList<WindowElement>{}));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isEmpty());

    EXPECT_FALSE(Reader::read(request(std::nullopt)));

    WindowElement vanished = standardWindow(8);
    vanished.role.reset();
    EXPECT_FALSE(Reader::read(request(QList<WindowElement>{standardWindow(7), vanished, standardWindow(9)})));
}

TEST(WindowLifecycleSnapshotReader, LeavesOutWhatIsNotAStandardWindow) {
    WindowElement dialog = standardWindow(2);
    dialog.standard = false;
    WindowElement unknownKind = standardWindow(3);
    unknownKind.standard.reset();
    WindowElement other = standardWindow(4);
    other.role = WindowElementRole::other;
    const Reader::ReadResult result =
        Reader::read(request(QList<WindowElement>{dialog, standardWindow(1), unknownKind, other}));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->keys(), QStringList{QStringLiteral("1")});
}

TEST(WindowLifecycleSnapshotReader, UnreadableValuesComeFromThePreviousSnapshot) {
    WindowElement known = standardWindow(5);
    known.title.reset();
    known.size.reset(); // the position alone must not make a mixed frame
    known.minimized.reset();
    WindowElement fresh = standardWindow(6);
    fresh.title.reset();
    fresh.position.reset();
    fresh.minimized.reset();
    WindowElement blankTitle = standardWindow(9, QString());

    WindowSnapshotMap previous;
    previous.insert(QStringLiteral("5"), previousSnapshot(QStringLiteral("5")));
    previous.insert(QStringLiteral("9"), previousSnapshot(QStringLiteral("9")));
    const Reader::ReadResult result =
        Reader::read(request(QList<WindowElement>{known, fresh, blankTitle}, previous));
    ASSERT_TRUE(result);

    const ApplicationWindowSnapshot kept = result->value(QStringLiteral("5")).snapshot;
    EXPECT_EQ(kept.windowTitle, QStringLiteral("Before"));
    EXPECT_EQ(kept.frame, (ApplicationWindowFrame{1, 2, 3, 4}));
    EXPECT_TRUE(kept.isMinimized);

    const ApplicationWindowSnapshot unseen = result->value(QStringLiteral("6")).snapshot;
    EXPECT_EQ(unseen.windowTitle, QString());
    EXPECT_EQ(unseen.frame, ApplicationWindowFrame{});
    EXPECT_FALSE(unseen.isMinimized);

    EXPECT_EQ(result->value(QStringLiteral("9")).snapshot.windowTitle, QString())
        << "a title read empty stays empty";
}

TEST(WindowLifecycleSnapshotReader, IdentifiesByNumberElseByElementHashAndTheLaterDuplicateWins) {
    WindowElement unnumbered = standardWindow(0);
    unnumbered.number.reset();
    unnumbered.elementHash = 123456;
    EXPECT_EQ(Reader::windowIdentifier(unnumbered), QStringLiteral("123456"));
    EXPECT_EQ(Reader::windowIdentifier(standardWindow(77)), QStringLiteral("77"));

    const Reader::ReadResult result =
        Reader::read(request(QList<WindowElement>{standardWindow(3, "first"), standardWindow(3, "second")}));
    ASSERT_TRUE(result);
    ASSERT_EQ(result->size(), 1);
    EXPECT_EQ(result->value(QStringLiteral("3")).snapshot.windowTitle, QStringLiteral("second"));
    EXPECT_EQ(Reader::snapshots(*result).value(QStringLiteral("3")).windowTitle, QStringLiteral("second"));
}

} // namespace
} // namespace mivo::test
