#include "panels/browser_picker/chrome_window_picker_tips.h"
#include "panels/browser_picker/chrome_window_picker_view.h"
#include "picker_test_support.h"
#include "widgets/theme/app_theme.h"
#include "widgets/widget_screenshots.h"

#include <QTcpServer>
#include <gtest/gtest.h>

namespace mivo::test {
namespace {

using namespace std::chrono_literals;

TEST(ChromeWindowPickerTipsTest, ListTheKeysWithTheBrowsersPrivateWindow) {
    const QList<ChromeWindowPickerTip> chrome = chromeWindowPickerTips(BrowserWindowPickerBackend::chrome);
    const QList<ChromeWindowPickerTip> safari = chromeWindowPickerTips(BrowserWindowPickerBackend::safari);
    ASSERT_EQ(chrome.size(), 7);
    ASSERT_EQ(safari.size(), 7);
    EXPECT_EQ(chrome[3].title, QStringLiteral("New Incognito Window"));
    EXPECT_EQ(safari[3].title, QStringLiteral("New Private Window"));
    QStringList keys;
    for (const ChromeWindowPickerTip& tip : chrome) {
        keys.append(tip.key);
    }
    EXPECT_EQ(keys, (QStringList{QStringLiteral("↑ ↓"), QStringLiteral("↵"), QStringLiteral("Ctrl+N"),
                                 QStringLiteral("Ctrl+Shift+N"), QStringLiteral("Ctrl+T"),
                                 QStringLiteral("Ctrl+R"), QStringLiteral("Ctrl+W")}));
}

TEST(ChromeWindowPickerTipsTest, KeyCapsAreAtLeast28WideAndGrowWithTheirLabel) {
    EXPECT_EQ(ChromeWindowPickerShortcutKey(QStringLiteral("N"), 10).width(), 28);
    EXPECT_EQ(ChromeWindowPickerShortcutKey(QStringLiteral("N"), 10).height(), 22);
    const int wide = ChromeWindowPickerShortcutKey(QStringLiteral("Ctrl+Shift+N"), 10).width();
    EXPECT_GT(wide, 28);
    EXPECT_GE(wide, QFontMetrics(ChromeWindowPickerShortcutKey::titleFont(10))
                        .horizontalAdvance(QStringLiteral("Ctrl+Shift+N")));
    EXPECT_EQ(
        ChromeWindowPickerTipsTooltipLayout::of({{QStringLiteral("↵"), QStringLiteral("x")}}).keyColumnWidth,
        28);
}

TEST(ChromeWindowPickerTipsTest, TheBubbleStaysInsideTheVisibleFrameBesideTheHint) {
    const auto layout =
        ChromeWindowPickerTipsTooltipLayout::of(chromeWindowPickerTips(BrowserWindowPickerBackend::chrome));
    EXPECT_EQ(layout.windowSize, layout.bubbleSize + QSizeF(80, 80));
    const QRect visible(100, 50, 1400, 900);
    struct Case {
        const char* name;
        QRect anchor;
        QPoint origin;
    };
    const int width = int(std::lround(layout.windowSize.width()));
    const int height = int(std::lround(layout.windowSize.height()));
    const Case cases[] = {
        {"at the left edge", QRect(110, 500, 40, 22), QPoint(108, int(std::lround(511 - height * 0.5)))},
        {"room on the left", QRect(1200, 500, 40, 22),
         QPoint(int(std::lround(1200 - 6 - layout.bubbleSize.width() - 40)),
                int(std::lround(511 - height * 0.5)))},
        {"at the bottom", QRect(1200, 940, 40, 8),
         QPoint(int(std::lround(1200 - 6 - layout.bubbleSize.width() - 40)), 50 + 900 - height - 8)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(layout.origin(c.anchor, visible), c.origin) << c.name;
    }
    // A frame too narrow for the window: the right edge wins.
    EXPECT_EQ(layout.origin(QRect(110, 500, 40, 22), QRect(0, 0, 100, 1000)).x(), 100 - width - 8);
}

TEST(ChromeWindowPickerTipsTest, TheBubbleLetsThePointerThroughAndGoesWhenThePointerLeaves) {
    PickerHarness picker;
    picker.setWindows({1});
    const auto choice = picker.open();
    ChromeWindowPickerTipsTooltipAnchor* anchor = picker.presenter->view()->tipsAnchor();
    anchor->showBubble();
    ChromeWindowPickerTipsTooltipView* bubble = anchor->bubble();
    ASSERT_NE(bubble, nullptr);
    EXPECT_TRUE(bubble->windowFlags() & Qt::WindowTransparentForInput);
    EXPECT_EQ(bubble->tips()[3].title, QStringLiteral("New Incognito Window"));
    anchor->showBubble();
    EXPECT_EQ(anchor->bubble(), bubble); // no second window
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(anchor, &leave);
    EXPECT_EQ(anchor->bubble(), nullptr);
    picker.press(keysym::escape);
}

TEST(ChromeWindowPickerViewsTest, RowsNameTheBrowserWindowsAndTabs) {
    PickerHarness picker;
    picker.setWindows({});
    auto choice = picker.open(BrowserWindowPickerBackend::safari);
    ChromeWindowPickerView* view = picker.presenter->view();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->list()->rows().size(), 1);
    EXPECT_EQ(view->list()->rows().first().kind, ChromeWindowPickerRow::Kind::empty);
    EXPECT_EQ(view->list()->rows().first().title, QStringLiteral("No Safari windows available"));
    EXPECT_EQ(view->list()->rowRect(0).height(), 28);
    EXPECT_EQ(view->contentRect().height(), 59);
    EXPECT_EQ(view->contentRect().width(), 560);
    picker.press(keysym::space);
    EXPECT_EQ(view->list()->rows().first().title, QStringLiteral("No Safari tabs available"));
    EXPECT_EQ(view->spaceHintText(), QStringLiteral("Show Windows"));
    picker.press(keysym::escape);

    picker.sim.settings.setValue(FloatingChromeWindowPickerPresenter::kShowsTabsKey, false);
    picker.make();
    picker.setWindows({2, 1});
    picker.sim.browsers.model().windows[0].tabs[0].title.clear();
    picker.browser.hold(QStringLiteral("2"));
    choice = picker.open();
    picker.press(keysym::space);
    using Kind = ChromeWindowPickerRow::Kind;
    QList<std::pair<Kind, QString>> rows;
    for (const ChromeWindowPickerRow& row : picker.presenter->view()->list()->rows()) {
        rows.append({row.kind, row.title});
    }
    const QList<std::pair<Kind, QString>> expected{
        {Kind::groupHeader, QStringLiteral("Window 1")},
        {Kind::tab, QStringLiteral("Untitled Tab")},
        {Kind::tab, QStringLiteral("Tab 12")},
        {Kind::groupHeader, QStringLiteral("Window 2")},
        {Kind::loadingGroup, QStringLiteral("Loading tabs…")},
    };
    EXPECT_EQ(rows, expected);
    picker.press(keysym::escape);
}

TEST(ChromeWindowPickerViewsTest, ASiteIconThatFailsLeavesTheBrowserIcon) {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString page = QStringLiteral("http://127.0.0.1:%1/p").arg(closed.serverPort());
    closed.close(); // connections are refused from now on
    PickerHarness picker;
    picker.setWindows({1});
    picker.sim.browsers.model().windows[0].tabs[0].url = page;
    const auto choice = picker.open();
    ChromeWindowPickerList* list = picker.presenter->view()->list();
    list->grab(); // paints the rows, which ask for their icons
    const QUrl favicon = *ChromeFaviconLoader::faviconURL(page);
    EXPECT_TRUE(detail::spinUntil([&] { return picker.favicons.hasFailure(favicon); }, 5000ms));
    EXPECT_EQ(list->favicon(page), std::nullopt);
    picker.press(keysym::escape);
}

TEST(ChromeWindowPickerViewsTest, Screenshots) {
    for (const char* theme : {"light", "dark"}) {
        PickerHarness picker;
        picker.sim.settings.setValue(QString::fromLatin1(appThemeSettingKey), QString::fromLatin1(theme));
        picker.sim.settings.setValue(FloatingChromeWindowPickerPresenter::kShowsTabsKey, true);
        picker.make();
        picker.setWindows({2, 1, 3});
        const auto choice = picker.open();
        picker.press(keysym::down);
        saveWidgetScreenshot(*picker.presenter->panel(),
                             QStringLiteral("browser_window_picker_%1").arg(theme));
        picker.press(keysym::space);
        saveWidgetScreenshot(*picker.presenter->panel(),
                             QStringLiteral("browser_window_picker_windows_%1").arg(theme));
        picker.press(keysym::escape);
        EXPECT_TRUE(choice->done());
    }
}

} // namespace
} // namespace mivo::test
