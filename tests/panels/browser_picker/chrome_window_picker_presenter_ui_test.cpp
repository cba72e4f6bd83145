#include "picker_test_support.h"
#include "ui/ui_test_support.h"
#include "widgets/controls/glass_surface.h"

#include <gtest/gtest.h>

namespace mivo::test {
namespace {

using Selection = ChromeWindowPickerSelection;
using namespace std::chrono_literals;

TEST(ChromeWindowPickerPresenterTest, PanelHeightFollowsTheRowsAndStopsAtThirteen) {
    struct Case {
        const char* name;
        QList<int> tabs;
        bool showsTabs;
        int height;
    };
    const Case cases[] = {
        {"no window", {}, false, 155},
        {"one window", {2}, false, 155},
        // Three windows and a loading row for each while their tabs are read.
        {"three windows with tabs shown", {1, 1, 1}, true, 295},
        {"thirteen windows", QList<int>(13, 1), false, 487},
        {"twenty windows", QList<int>(20, 1), false, 487},
    };
    for (const Case& c : cases) {
        PickerHarness picker;
        picker.sim.settings.setValue(FloatingChromeWindowPickerPresenter::kShowsTabsKey, c.showsTabs);
        picker.make();
        picker.setWindows(c.tabs);
        for (qsizetype at = 0; at < c.tabs.size(); ++at) {
            picker.browser.hold(QString::number(at + 1));
        }
        const auto choice = picker.open();
        EXPECT_EQ(picker.panelHeight(), c.height) << c.name;
        EXPECT_EQ(picker.presenter->panel()->width(), 656) << c.name;
        picker.press(keysym::escape);
        EXPECT_TRUE(choice->done()) << c.name;
    }
}

TEST(ChromeWindowPickerPresenterTest, OneRequestAtATimeAndEveryWayOutAnswers) {
    PickerHarness picker;
    picker.setWindows({1, 1, 1}, 1);
    CancellationSource run;
    const auto first = picker.open(BrowserWindowPickerBackend::chrome, run.token());
    // The frontmost window starts highlighted, though it is second in the list.
    EXPECT_EQ(picker.state().highlightedID, QStringLiteral("2"));
    EXPECT_TRUE(picker.sim.keyboardGrab.isHeld());
    EXPECT_TRUE(picker.presenter->holdsKeyboard());

    const auto second = picker.open();
    ASSERT_TRUE(second->done());
    EXPECT_EQ(second->value(), std::nullopt);
    EXPECT_FALSE(first->done());
    ASSERT_NE(picker.presenter->panel(), nullptr);

    picker.press(keysym::down);
    picker.press(keysym::returnKey);
    ASSERT_TRUE(first->done());
    EXPECT_EQ(first->value(), (Selection{QStringLiteral("3"), std::nullopt}));
    EXPECT_EQ(picker.presenter->panel(), nullptr);
    EXPECT_FALSE(picker.sim.keyboardGrab.isHeld());

    // The run's stop closes the picker with none; so does another window becoming active.
    const auto stopped = picker.open(BrowserWindowPickerBackend::chrome, run.token());
    EXPECT_FALSE(stopped->done());
    run.cancel();
    ASSERT_TRUE(stopped->done());
    EXPECT_EQ(stopped->value(), std::nullopt);
    EXPECT_EQ(picker.presenter->panel(), nullptr);
    EXPECT_FALSE(picker.sim.keyboardGrab.isHeld());

    const auto deactivated = picker.open();
    picker.sim.windowSystem.setActiveWindow(77);
    ASSERT_TRUE(deactivated->done());
    EXPECT_EQ(deactivated->value(), std::nullopt);

    // A press elsewhere on the desktop (another program, the bare desktop) closes it with none
    // once the press is handled; a press on the panel, or a turn of the wheel, does not.
    const auto pressedOutside = picker.open();
    EXPECT_TRUE(picker.pointerPresses.isRunning());
    picker.pointer = picker.presenter->panel()->frameGeometry().center();
    picker.pointerPresses.click(1);
    picker.pointer = QPoint(5, 5);
    picker.pointerPresses.click(4);
    runQueuedCalls();
    EXPECT_FALSE(pressedOutside->done());
    picker.pointerPresses.click(1);
    EXPECT_FALSE(pressedOutside->done());
    runQueuedCalls();
    ASSERT_TRUE(pressedOutside->done());
    EXPECT_EQ(pressedOutside->value(), std::nullopt);
    EXPECT_EQ(picker.presenter->panel(), nullptr);
    EXPECT_FALSE(picker.pointerPresses.isRunning()) << "the watch ends with the request";
}

TEST(ChromeWindowPickerPresenterTest, ARefusedGrabLeavesThePanelToReadKeysAsTheActiveWindow) {
    PickerHarness picker;
    picker.setWindows({1, 1});
    picker.sim.keyboardGrab.setGrants(false);
    const auto choice = picker.open();
    EXPECT_FALSE(picker.presenter->holdsKeyboard());
    // The panel becoming active is no reason to close.
    picker.sim.windowSystem.setActiveWindow(quint64(picker.presenter->panel()->winId()));
    EXPECT_FALSE(choice->done());
    // As the active window it takes only the plain combinations: Space with Ctrl passes.
    picker.press(keysym::space, keysym::controlMask);
    EXPECT_FALSE(picker.state().isShowingTabs);
    picker.press(keysym::returnKey);
    ASSERT_TRUE(choice->done());
    EXPECT_EQ(choice->value(), (Selection{QStringLiteral("1"), std::nullopt}));
}

} // namespace
} // namespace mivo::test
