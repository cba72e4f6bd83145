#include "panels/window_switcher/window_switcher_state.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

WindowSwitcherItem item(const QString& appName, const QString& windowTitle) {
    WindowSwitcherItem made;
    made.appName = appName;
    made.windowTitle = windowTitle;
    made.bundleIdentifier = QStringLiteral("org.example.") + appName;
    return made;
}

QStringList titles(const QList<WindowSwitcherItem>& items) {
    QStringList shown;
    for (const WindowSwitcherItem& each : items) {
        shown.append(each.windowTitle);
    }
    return shown;
}

TEST(WindowSwitcherStateTest, TheQueryKeepsItemsByNameOrElseTitleIgnoringCaseAndAccentsInTheirOrder) {
    WindowSwitcherState state;
    state.items = {item(QStringLiteral("Café Notes"), QStringLiteral("one")),
                   item(QStringLiteral("Terminal"), QStringLiteral("build: cafe script")),
                   item(QStringLiteral("Files"), QStringLiteral("Home")),
                   item(QStringLiteral("safari"), QStringLiteral("Start Page"))};
    const struct {
        const char* query;
        QStringList kept;
    } cases[] = {
        {"", {"one", "build: cafe script", "Home", "Start Page"}},
        {" \n\t ", {"one", "build: cafe script", "Home", "Start Page"}},
        {"cafe", {"one", "build: cafe script"}},
        {"CAFÉ", {"one", "build: cafe script"}},
        {"  SAFARI\n", {"Start Page"}},
        {"home", {"Home"}},
        {"nothing like it", {}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.query);
        state.searchQuery = QString::fromUtf8(each.query);
        EXPECT_EQ(titles(state.filteredItems()), each.kept);
    }
}

TEST(WindowSwitcherStateTest, LeavingTheSearchHighlightsTheFirstItemOrNoneAndKeepsModeAndUsedSearch) {
    WindowSwitcherState state;
    int published = 0;
    QObject::connect(&state, &WindowSwitcherState::changed, [&] { ++published; });
    state.items = {item(QStringLiteral("A"), QStringLiteral("a")),
                   item(QStringLiteral("B"), QStringLiteral("b"))};
    state.isSearching = true;
    state.usedSearch = true;
    state.searchQuery = QStringLiteral("b");
    state.highlightedIndex = 0;
    state.endSearch();
    EXPECT_FALSE(state.isSearching);
    EXPECT_TRUE(state.searchQuery.isEmpty());
    EXPECT_EQ(state.highlightedIndex, 0);
    EXPECT_TRUE(state.usedSearch);
    EXPECT_EQ(state.mode.kind, WindowSwitcherInteractionMode::Kind::persistent);
    EXPECT_EQ(published, 1);

    state.items.clear();
    state.isSearching = true;
    state.endSearch();
    EXPECT_EQ(state.highlightedIndex, std::nullopt);
}

TEST(WindowSwitcherStateTest, ResetReturnsSearchAndHighlightToIdleAndKeepsItemsLayoutAndGeneration) {
    WindowSwitcherState state;
    int published = 0;
    QObject::connect(&state, &WindowSwitcherState::changed, [&] { ++published; });
    state.items = {item(QStringLiteral("A"), QStringLiteral("a"))};
    state.layout = WindowSwitcherPresentationLayout::horizontal;
    state.mode.kind = WindowSwitcherInteractionMode::Kind::hold;
    state.highlightedIndex = 0;
    state.isSearching = true;
    state.searchQuery = QStringLiteral("a");
    state.searchShortcutDisplay = QStringLiteral("F");
    state.presentationGeneration = 4;
    state.usedSearch = true;
    state.reset();
    EXPECT_EQ(state.mode.kind, WindowSwitcherInteractionMode::Kind::persistent);
    EXPECT_EQ(state.highlightedIndex, std::nullopt);
    EXPECT_FALSE(state.isSearching);
    EXPECT_TRUE(state.searchQuery.isEmpty());
    EXPECT_EQ(state.searchShortcutDisplay, QStringLiteral("S"));
    EXPECT_FALSE(state.usedSearch);
    EXPECT_EQ(state.items.size(), 1);
    EXPECT_EQ(state.layout, WindowSwitcherPresentationLayout::horizontal);
    EXPECT_EQ(state.presentationGeneration, 4u);
    EXPECT_EQ(published, 0);
}

} // namespace
} // namespace mivo
