#include "picker_test_support.h"

#include <gtest/gtest.h>

namespace mivo::test {
namespace {

using Selection = ChromeWindowPickerSelection;
using namespace std::chrono_literals;

QStringList tabIDs(const ChromeWindowPickerState& state) {
    QStringList ids;
    for (const ChromeTabSnapshot& tab : state.tabs) {
        ids.append(tab.id);
    }
    return ids;
}

QStringList windowIDs(const ChromeWindowPickerState& state) {
    QStringList ids;
    for (const ChromeWindowSnapshot& window : state.windows) {
        ids.append(window.id);
    }
    return ids;
}

TEST(ChromeWindowPickerCommandsTest, ArrowsMoveTheHighlightAndWrapAround) {
    struct Case {
        const char* name;
        QList<quint32> keys;
        QString highlighted;
    };
    const Case cases[] = {
        {"down once", {keysym::down}, QStringLiteral("2")},
        {"up on the first row", {keysym::up}, QStringLiteral("3")},
        {"down on the last row", {keysym::down, keysym::down, keysym::down}, QStringLiteral("1")},
    };
    for (const Case& c : cases) {
        PickerHarness picker;
        picker.setWindows({1, 1, 1});
        const auto choice = picker.open();
        for (const quint32 key : c.keys) {
            picker.press(key);
        }
        EXPECT_EQ(picker.state().highlightedID, c.highlighted) << c.name;
        picker.press(keysym::returnKey);
        ASSERT_TRUE(choice->done()) << c.name;
        EXPECT_EQ(choice->value(), (Selection{c.highlighted, std::nullopt})) << c.name;
    }
}

TEST(ChromeWindowPickerCommandsTest, ReturnWithTabsShownButNoTabHighlightedPicksTheWindow) {
    PickerHarness picker;
    picker.setWindows({0, 0});
    const auto choice = picker.open();
    picker.press(keysym::space);
    EXPECT_TRUE(picker.state().isShowingTabs);
    EXPECT_TRUE(picker.sim.settings.boolValue(FloatingChromeWindowPickerPresenter::kShowsTabsKey));
    EXPECT_EQ(picker.state().highlightedTabID, std::nullopt);
    picker.press(keysym::returnKey);
    ASSERT_TRUE(choice->done());
    EXPECT_EQ(choice->value(), (Selection{QStringLiteral("1"), std::nullopt}));
}

TEST(ChromeWindowPickerCommandsTest, ClosingAWindowsOnlyTabRemovesItsRowInEitherBrowser) {
    const std::pair<BrowserWindowPickerBackend, BrowserKind> browsers[] = {
        {BrowserWindowPickerBackend::chrome, BrowserKind::chrome},
        {BrowserWindowPickerBackend::safari, BrowserKind::safari},
    };
    for (const auto& [backend, kind] : browsers) {
        PickerHarness picker;
        picker.setWindows({1, 2}, 0, kind);
        const auto choice = picker.open(backend);
        picker.press(keysym::space);
        ASSERT_EQ(picker.state().tabs.size(), 3);
        const ChromeTabSnapshot only = picker.state().tabs.first();
        ASSERT_EQ(picker.state().highlightedTabID, only.id);
        picker.press(keysym::w, keysym::controlMask);
        EXPECT_EQ(windowIDs(picker.state()), QStringList{QStringLiteral("2")});
        EXPECT_EQ(picker.state().tabs.size(), 2);
        EXPECT_EQ(picker.state().highlightedTabID, picker.state().tabs.first().id);
        EXPECT_EQ(picker.sim.browsers.model(kind).windows.size(), 1);
        picker.press(keysym::returnKey);
        ASSERT_TRUE(choice->done());
        EXPECT_EQ(choice->value(), (Selection{QStringLiteral("2"), 1}));
    }
}

TEST(ChromeWindowPickerCommandsTest, AWindowBeingMadeIsOneRowThatCanBePickedOnceItHasItsId) {
    PickerHarness picker;
    picker.setWindows({1});
    const auto choice = picker.open();
    picker.sim.browsers.setAnswerDelay(100ms);
    picker.press(keysym::n, keysym::controlMask);
    ASSERT_EQ(picker.state().windows.size(), 2);
    const QString placeholder = picker.state().windows.first().id;
    EXPECT_TRUE(placeholder.startsWith(QLatin1String("loading-window-")));
    EXPECT_TRUE(picker.presenter->isCreatingItem());
    // A second Ctrl+N while the first window is made, and Return on the row still loading.
    picker.press(keysym::n, keysym::controlMask);
    picker.press(keysym::returnKey);
    EXPECT_EQ(picker.state().windows.size(), 2);
    EXPECT_FALSE(choice->done());
    // The browser is brought forward meanwhile: the picker stays.
    picker.sim.windowSystem.setActiveWindow(42);
    EXPECT_FALSE(choice->done());

    picker.sim.clock.advance(100ms);
    EXPECT_EQ(picker.sim.browsers.operations().count(BrowserScriptOperation::openWindow), 1);
    const QString made = picker.state().windows.first().id;
    EXPECT_FALSE(made.startsWith(QLatin1String("loading-")));
    EXPECT_EQ(picker.state().highlightedID, made);
    EXPECT_FALSE(picker.presenter->isCreatingItem());
    picker.press(keysym::returnKey);
    ASSERT_TRUE(choice->done());
    EXPECT_EQ(choice->value(), (Selection{made, std::nullopt}));
}

TEST(ChromeWindowPickerCommandsTest, AClosedTabRenumbersTheLaterTabsBeforeTheBrowserIsReadAgain) {
    PickerHarness picker;
    picker.setWindows({4});
    const auto choice = picker.open();
    picker.press(keysym::space);
    picker.press(keysym::down);
    ASSERT_EQ(picker.state().highlightedTabID, QStringLiteral("12"));
    picker.sim.browsers.setAnswerDelay(100ms);
    picker.press(keysym::w, keysym::controlMask);
    picker.sim.clock.advance(100ms); // the close answers; the read after it is still out
    EXPECT_EQ(tabIDs(picker.state()),
              (QStringList{QStringLiteral("11"), QStringLiteral("13"), QStringLiteral("14")}));
    picker.press(keysym::down);
    ASSERT_EQ(picker.state().highlightedTabID, QStringLiteral("13"));
    picker.press(keysym::returnKey);
    ASSERT_TRUE(choice->done());
    EXPECT_EQ(choice->value(), (Selection{QStringLiteral("1"), 2}));
}

TEST(ChromeWindowPickerTabLoadingTest, TabsShowAsTheyArriveSortedByWindow) {
    PickerHarness picker;
    picker.sim.settings.setValue(FloatingChromeWindowPickerPresenter::kShowsTabsKey, true);
    picker.make();
    picker.setWindows({1, 2, 1});
    for (const char* window : {"1", "2", "3"}) {
        picker.browser.hold(QString::fromLatin1(window));
    }
    const auto choice = picker.open();
    EXPECT_EQ(picker.state().loadingWindowIDs.size(), 3);
    struct Step {
        const char* released;
        QStringList tabs;
        qsizetype loading;
    };
    const Step steps[] = {
        {"3", {QStringLiteral("31")}, 2},
        {"1", {QStringLiteral("11"), QStringLiteral("31")}, 1},
        {"2", {QStringLiteral("11"), QStringLiteral("21"), QStringLiteral("22"), QStringLiteral("31")}, 0},
    };
    for (const Step& step : steps) {
        picker.browser.release(QString::fromLatin1(step.released));
        EXPECT_EQ(tabIDs(picker.state()), step.tabs) << "after window " << step.released;
        EXPECT_EQ(picker.state().loadingWindowIDs.size(), step.loading) << "after window " << step.released;
    }
    // The panel grew once every window had answered: 3 headers and 4 tabs.
    EXPECT_EQ(picker.panelHeight(), 28 * 7 + 127);
    EXPECT_EQ(picker.state().highlightedTabID, QStringLiteral("11"));
    picker.press(keysym::escape);
}

} // namespace
} // namespace mivo::test
