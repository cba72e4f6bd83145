#include "panels/window_switcher/window_switcher_state.h"
#include "platform/sim/simulated_clock.h"
#include "platform/sim/simulated_workspace.h"
#include "support/task_helpers.h"
#include "widgets/controls/rule_application_icon.h"

#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace mivo {
namespace {

using namespace std::chrono_literals;

WindowSwitcherItem itemOf(const QString& bundleIdentifier, std::optional<QString> path = std::nullopt) {
    WindowSwitcherItem item;
    item.appName = bundleIdentifier;
    item.bundleIdentifier = bundleIdentifier;
    item.applicationPath = std::move(path);
    return item;
}

struct WindowSwitcherIconsTest : ::testing::Test {
    SimulatedClock clock;
    SimulatedWorkspace workspace{clock};
    ApplicationIconCache icons{workspace};
    WindowSwitcherState state{&workspace, &icons};
};

TEST_F(WindowSwitcherIconsTest, TheCacheKeepsThe64MostRecentlyUsedKeys) {
    for (int i = 0; i < 64; ++i) {
        state.applicationIcon(itemOf(QStringLiteral("app.%1").arg(i)));
    }
    // Reading the oldest makes it the newest: the next new key drops the second oldest.
    state.applicationIcon(itemOf(QStringLiteral("app.0")));
    state.applicationIcon(itemOf(QStringLiteral("app.64")));
    const QStringList& order = state.applicationIconCacheOrder();
    EXPECT_EQ(order.size(), 64);
    EXPECT_TRUE(state.hasCachedIcon(QStringLiteral("app.0")));
    EXPECT_FALSE(state.hasCachedIcon(QStringLiteral("app.1")));
    EXPECT_FALSE(order.contains(QStringLiteral("app.1")));
    EXPECT_EQ(order.first(), QStringLiteral("app.2"));
    EXPECT_EQ(order.last(), QStringLiteral("app.64"));
    EXPECT_EQ(order.count(QStringLiteral("app.0")), 1);
}

TEST_F(WindowSwitcherIconsTest, AnUnknownApplicationGetsTheWindowSymbolUnderItsIdentifier) {
    const QPixmap icon = state.applicationIcon(itemOf(QStringLiteral("org.example.Unknown")));
    EXPECT_FALSE(icon.isNull());
    EXPECT_EQ(icon.toImage(), WindowSwitcherState::windowSymbolImage().toImage());
    EXPECT_TRUE(state.hasCachedIcon(QStringLiteral("org.example.Unknown")));
    EXPECT_EQ(icons.fetches(), 0) << "nothing to read";
}

TEST_F(WindowSwitcherIconsTest, AnIconIsReadOnceByPathOrIdentifierAndReplacesTheSymbolWhenItArrives) {
    QTemporaryDir folder;
    const QString image = folder.filePath(QStringLiteral("editor.png"));
    QImage red(64, 64, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(image));
    const QString desktopFile = folder.filePath(QStringLiteral("org.example.Editor.desktop"));
    QFile entry(desktopFile);
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.close();
    workspace.setInstalledApplications(
        {{QStringLiteral("Editor"), QStringLiteral("org.example.Editor"), desktopFile, image}});
    workspace.setApplicationPath(QStringLiteral("org.example.Editor"), desktopFile);

    QSignalSpy arrived(&state, &WindowSwitcherState::iconsChanged);
    const WindowSwitcherItem byIdentifier = itemOf(QStringLiteral("org.example.Editor"));
    const WindowSwitcherItem byPath = itemOf(QStringLiteral("other.id"), desktopFile);
    state.preloadApplicationIcons({byIdentifier, byPath});
    EXPECT_EQ(state.applicationIcon(byIdentifier).toImage(),
              WindowSwitcherState::windowSymbolImage().toImage())
        << "the symbol stands in while the icon is read";
    ASSERT_TRUE(test::detail::spinUntil([&] { return arrived.count() > 0; }, 5000ms));
    for (const WindowSwitcherItem& item : {byIdentifier, byPath}) {
        const QImage shown = state.applicationIcon(item).toImage();
        EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(Qt::red));
    }
    EXPECT_EQ(icons.fetches(), 1) << "one read for the one path";
}

} // namespace
} // namespace mivo
