#include "platform/sim/simulated_keyboard_monitor.h"
#include "widgets/controls/outside_press_watch.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace mivo {
namespace {

/// Two panels up at once share one desktop watch: each hears the presses outside its own frame,
/// and the watch runs while either is watched.
TEST(OutsidePressWatchTest, OneWatchServesEveryPanelUpAndStopsWithTheLast) {
    SimulatedKeyboardMonitor presses;
    QPoint pointer;
    OutsidePressWatch watch(&presses, [&pointer] { return pointer; });
    QWidget left;
    left.setGeometry(0, 0, 100, 100);
    QWidget right;
    right.setGeometry(200, 0, 100, 100);
    QStringList heard;
    const auto watchingLeft = watch.watch(left, [&] { heard.append(QStringLiteral("left")); });
    auto watchingRight = watch.watch(right, [&] { heard.append(QStringLiteral("right")); });
    EXPECT_TRUE(presses.isRunning());

    const struct {
        QPoint at;
        int button;
        QStringList heard;
    } cases[] = {
        {{50, 50}, 1, {"right"}},          // on the left panel
        {{250, 50}, 3, {"left"}},          // on the right one, another button
        {{150, 50}, 1, {"left", "right"}}, // between them
        {{150, 50}, 4, {}},                // the wheel is no press
        {{150, 50}, 7, {}},
        {{150, 50}, 8, {"left", "right"}}, // a side button is one
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(testing::Message() << row.at.x() << "," << row.at.y() << " button " << row.button);
        heard.clear();
        pointer = row.at;
        presses.click(row.button);
        EXPECT_EQ(heard, row.heard);
    }

    watchingRight.reset();
    heard.clear();
    presses.click(1);
    EXPECT_EQ(heard, QStringList{"left"});
    EXPECT_TRUE(presses.isRunning()) << "the left panel is still watched";
}

TEST(OutsidePressWatchTest, TheDesktopIsWatchedOnlyWhileAPanelIsAndAnEndedWatchHearsNoMore) {
    SimulatedKeyboardMonitor presses;
    OutsidePressWatch watch(&presses, [] { return QPoint(500, 500); });
    QWidget panel;
    panel.setGeometry(0, 0, 100, 100);
    EXPECT_FALSE(presses.isRunning());
    int heard = 0;
    {
        const auto watching = watch.watch(panel, [&heard] { ++heard; });
        EXPECT_TRUE(presses.isRunning());
        presses.click(1);
    }
    EXPECT_FALSE(presses.isRunning());
    presses.click(1);
    EXPECT_EQ(heard, 1);

    // One panel's answer may end another's watch: that one hears the press no more.
    std::unique_ptr<OutsidePressWatch::Watching> second;
    const auto first = watch.watch(panel, [&second] { second.reset(); });
    second = watch.watch(panel, [&heard] { ++heard; });
    presses.click(1);
    EXPECT_EQ(heard, 1);
    EXPECT_TRUE(presses.isRunning());

    // Without a monitor nothing is watched, and nothing fails.
    OutsidePressWatch none(nullptr);
    const auto watching = none.watch(panel, [&heard] { ++heard; });
    EXPECT_EQ(heard, 1);
}

} // namespace
} // namespace mivo
