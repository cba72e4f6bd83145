#include "panels/window_switcher/window_switcher_test_support.h"
#include "widgets/controls/glass_surface.h"
#include "widgets/widget_screenshots.h"

#include <QTest>

namespace mivo::test {
namespace {

using WindowSwitcherViewsTest = WindowSwitcherFixture;
constexpr auto grid = WindowSwitcherPresentationLayout::horizontal;
constexpr auto list = WindowSwitcherPresentationLayout::vertical;

TEST_F(WindowSwitcherViewsTest, TheListScrollsTheHighlightToTheMiddleOnlyWhenItOverflows) {
    const struct {
        int count;
        WindowSwitcherPresentationLayout layout;
        int downs;
        int offset;
    } cases[] = {
        {16, list, 15, 0},   // every row is visible
        {40, list, 18, 294}, // row 18 (504 to 532) centred in the 448 high list
        {20, list, 18, 112}, // as far as the list goes
        {15, grid, 14, 0},   // three full rows
        {40, grid, 17, 208}, // cell 17, on the fourth row, centred in the three shown
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(testing::Message() << each.count << " items, " << each.downs << " steps");
        auto probe = open(each.count, persistent(), each.layout);
        for (int i = 0; i < each.downs; ++i) {
            tap(each.layout == list ? keys::down : keys::right);
        }
        EXPECT_EQ(presenter.view()->scrollOffset(), each.offset);
        tap(keys::escape);
        ASSERT_TRUE(probe.done());
    }
    auto probe = open(40, persistent());
    EXPECT_EQ(presenter.view()->scrollOffset(), 0) << "a new showing starts at the top";
    EXPECT_EQ(presenter.view()->itemAreaRect().height(), 448);
    tap(keys::escape);
}

TEST_F(WindowSwitcherViewsTest, FilteringKeepsThePanelSizeAndShowsTheMatchesFromTheTop) {
    auto probe = open(40, persistent());
    const QSize size = presenter.panel()->size();
    for (int i = 0; i < 30; ++i) {
        tap(keys::down);
    }
    ASSERT_GT(presenter.view()->scrollOffset(), 0);
    QWidget* view = presenter.view();
    QTest::mouseMove(view, presenter.view()->itemRect(30).center().toPoint());
    EXPECT_EQ(presenter.view()->hoveredIndex(), 30);
    tap(keys::s);
    WindowSwitcherSearchField* field = presenter.view()->searchField();
    QTest::keyClicks(field, QStringLiteral("Window 3"));
    runQueuedCalls();
    EXPECT_EQ(presenter.state().filteredItems().size(), 11);
    EXPECT_EQ(presenter.view()->hoveredIndex(), std::nullopt) << "the query clears the hover";
    QTest::keyClicks(field, QStringLiteral("9"));
    EXPECT_EQ(presenter.state().filteredItems().size(), 1);
    EXPECT_EQ(presenter.view()->scrollOffset(), 0);
    EXPECT_EQ(presenter.view()->itemAt(presenter.view()->itemRect(0).center()), 0)
        << "the match is at the top";
    EXPECT_EQ(presenter.panel()->size(), size);

    QTest::keyClicks(field, QStringLiteral("x"));
    EXPECT_TRUE(presenter.state().filteredItems().isEmpty());
    EXPECT_EQ(highlight(), std::nullopt);
    EXPECT_EQ(presenter.panel()->size(), size) << "nothing matching leaves the area as it was";
    tap(keys::returnKey);
    EXPECT_FALSE(probe.done()) << "nothing to pick";

    field->clear();
    // As typed: the field tells of edits by the user only.
    QTest::keyClick(field, Qt::Key_Space);
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(presenter.state().filteredItems().size(), 40);
    EXPECT_EQ(presenter.view()->scrollOffset(), 0);
    tap(keys::escape);
    tap(keys::escape);
    ASSERT_TRUE(probe.done());
}

TEST_F(WindowSwitcherViewsTest, HeldHintsHaveNoDismissButtonUntilTheSearchIsLeft) {
    auto probe = open(3, hold());
    EXPECT_EQ(presenter.view()->dismissButtonRect(), std::nullopt);
    QTest::mouseClick(presenter.view(), Qt::LeftButton, {},
                      presenter.view()->searchHintRect().center().toPoint());
    ASSERT_TRUE(presenter.state().isSearching);
    runQueuedCalls();
    EXPECT_TRUE(presenter.view()->searchField()->isVisible());
    EXPECT_EQ(presenter.panel()->focusWidget(), presenter.view()->searchField())
        << "focused on the turn after the search opens";
    tap(keys::escape);
    EXPECT_FALSE(presenter.state().isSearching);
    EXPECT_FALSE(presenter.view()->searchField()->isVisible());
    EXPECT_NE(presenter.view()->dismissButtonRect(), std::nullopt) << "the search made it persistent";
    tap(keys::escape);
    ASSERT_TRUE(probe.done());
}

TEST_F(WindowSwitcherViewsTest, ScreenshotsOfTheListTheGridAndTheSearchInBothThemes) {
    QList<WindowSwitcherItem> shown = items(7);
    shown[0].appName = QStringLiteral("Terminal");
    shown[0].windowTitle = QStringLiteral("~/src/mivo — build");
    shown[1].appName = QStringLiteral("Text Editor");
    shown[1].windowTitle = QString();
    shown[2].appName = QStringLiteral("Files");
    shown[2].windowTitle = QStringLiteral("Downloads");
    for (const char* theme : {"light", "dark"}) {
        settings.setValue(QStringLiteral("appTheme"), QString::fromLatin1(theme));
        heldModifiers = KeyModifier::control | KeyModifier::option;
        {
            TaskProbe<WindowSwitcherPresentationResult> probe(
                presenter.choose(shown, hold(), list, true, clock.continuousNow(), {}));
            runQueuedCalls();
            saveWidgetScreenshot(*presenter.panel(), QStringLiteral("window_switcher_list_%1").arg(theme));
            tap(keys::s, keys::controlState | keys::altState);
            QTest::keyClicks(presenter.view()->searchField(), QStringLiteral("e"));
            runQueuedCalls();
            saveWidgetScreenshot(*presenter.panel(), QStringLiteral("window_switcher_search_%1").arg(theme));
            tap(keys::escape);
            tap(keys::escape);
            ASSERT_TRUE(probe.done());
        }
        TaskProbe<WindowSwitcherPresentationResult> probe(
            presenter.choose(shown, persistent(), grid, false, clock.continuousNow(), {}));
        runQueuedCalls();
        tap(keys::right);
        saveWidgetScreenshot(*presenter.panel(), QStringLiteral("window_switcher_grid_%1").arg(theme));
        tap(keys::escape);
        ASSERT_TRUE(probe.done());
    }
}

} // namespace
} // namespace mivo::test
