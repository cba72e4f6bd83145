#include "platform/linux/xcb_clipboard.h"
#include "support/selection_owner.h"
#include "support/task_helpers.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

using namespace std::chrono_literals;

namespace mivo {
namespace {

/// Runs `task` while measuring the longest time the main loop went without a turn.
template <typename T> T runMeasuringStalls(QCoro::Task<T> task, std::chrono::milliseconds* longestStall) {
    QElapsedTimer sinceTurn;
    sinceTurn.start();
    qint64 longest = 0;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] { longest = std::max(longest, sinceTurn.restart()); });
    ticker.start();
    T result = test::runTask(std::move(task));
    *longestStall = std::chrono::milliseconds(longest);
    return result;
}

TEST(XcbClipboardSystem, ReadsTextAnotherProgramOwnsAndSeesTheChange) {
    XcbClipboard clipboard;
    int changes = 0;
    QObject::connect(&clipboard, &Clipboard::changed, [&] { ++changes; });
    // The worker connects on its own thread; give it the first turn.
    test::detail::spinUntil([] { return false; }, 200ms);

    test::SelectionOwner owner({QStringLiteral("serve"), QStringLiteral("Grüße from elsewhere")});
    ASSERT_TRUE(owner.owned());
    test::detail::spinUntil([&] { return changes > 0; }, 5s);
    EXPECT_GE(changes, 1);

    const ClipboardText read = test::runTask(clipboard.readText());
    EXPECT_EQ(read, (ClipboardText{ClipboardText::State::text, QStringLiteral("Grüße from elsewhere")}));
}

TEST(XcbClipboardSystem, WrittenTextIsServedToOtherReadersAndAnnounced) {
    XcbClipboard writer;
    XcbClipboard reader;
    int changes = 0;
    QObject::connect(&reader, &Clipboard::changed, [&] { ++changes; });
    test::detail::spinUntil([] { return false; }, 200ms);

    ASSERT_TRUE(test::runTask(writer.writeText(QStringLiteral("copied by Mivo ✓"))));
    test::detail::spinUntil([&] { return changes > 0; }, 5s);
    EXPECT_GE(changes, 1);
    // The reader is another connection: this goes through the selection request the writer answers.
    EXPECT_EQ(test::runTask(reader.readText()),
              (ClipboardText{ClipboardText::State::text, QStringLiteral("copied by Mivo ✓")}));
    EXPECT_EQ(test::runTask(writer.readText()).text, QStringLiteral("copied by Mivo ✓"));

    // Someone else copying ends the writer's ownership.
    test::SelectionOwner owner({QStringLiteral("serve"), QStringLiteral("theirs")});
    ASSERT_TRUE(owner.owned());
    test::detail::spinUntil([] { return false; }, 200ms);
    EXPECT_EQ(test::runTask(writer.readText()).text, QStringLiteral("theirs"));
}

TEST(XcbClipboardSystem, AnOwnerThatNeverAnswersGivesUnavailableWithoutStallingTheLoop) {
    XcbClipboard clipboard;
    test::SelectionOwner owner({QStringLiteral("silent")});
    ASSERT_TRUE(owner.owned());

    QElapsedTimer elapsed;
    elapsed.start();
    std::chrono::milliseconds stall{};
    const ClipboardText read = runMeasuringStalls(clipboard.readText(), &stall);
    EXPECT_EQ(read.state, ClipboardText::State::unavailable);
    // The owner had its whole time to answer, and the loop kept turning meanwhile: a loop held
    // for the wait would stall that long. A loaded machine may hold a turn back for a while,
    // so the bound is that wait, not a speed.
    EXPECT_GE(std::chrono::milliseconds(elapsed.elapsed()), Clipboard::kReadLimit);
    EXPECT_LT(stall, Clipboard::kReadLimit / 2);
}

TEST(XcbClipboardSystem, NoOwnerReadsAsEmpty) {
    XcbClipboard clipboard;
    {
        // An owner that leaves takes the clipboard's content with it.
        test::SelectionOwner owner({QStringLiteral("serve"), QStringLiteral("gone soon")});
        ASSERT_TRUE(owner.owned());
    }
    EXPECT_EQ(test::runTask(clipboard.readText()).state, ClipboardText::State::empty);
}

} // namespace
} // namespace mivo
