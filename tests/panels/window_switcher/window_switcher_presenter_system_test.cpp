#include "panels/window_switcher/window_switcher_items.h"
#include "panels/window_switcher/window_switcher_panel_presenter.h"
#include "platform/keyboard_holder_client.h"
#include "platform/linux/system_clock.h"
#include "platform/linux/x11_desktop.h"
#include "platform/linux/x11_keyboard_grab.h"
#include "platform/linux/x11_keyboard_monitor.h"
#include "platform/linux/x11_window_desktops.h"
#include "platform/linux/x11_window_system.h"
#include "platform/sim/memory_settings.h"
#include "support/qt_warning_recorder.h"
#include "support/task_helpers.h"
#include "triggers/window_client.h"
#include "widgets/controls/glass_surface.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace mivo::test {
namespace {

using namespace std::chrono_literals;
using Kind = WindowSwitcherPresentationResult::Kind;

/// The switcher's presenter on the real desktop, composed as the application composes it, with
/// another program's window active: as when a script or a schedule, not a hotkey, shows it.
class WindowSwitcherPresenterSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            GTEST_SKIP() << "needs an X display (the test command provides one)";
        }
        const std::optional<quint64> opened = client.open(QStringLiteral("other"), QStringLiteral("Other"));
        ASSERT_TRUE(opened);
        other = *opened;
    }

    /// Makes the other program's window the active one, as the window manager reports it.
    void activateOther() {
        ASSERT_TRUE(
            xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(other)}));
        ASSERT_TRUE(detail::spinUntil([&] { return windows.activeWindow() == other; }, 10s));
    }

    QCoro::Task<WindowSwitcherPresentationResult> show() {
        return presenter.choose(switcherItems(3), WindowSwitcherInteractionMode{},
                                WindowSwitcherPresentationLayout::vertical, false, clock.continuousNow(), {});
    }

    WindowClient client{QStringLiteral("switcher-presenter-test")};
    quint64 other = 0;
    KeyboardHolder holder{QStringLiteral(MIVO_KEYBOARD_HOLDER)};
    SystemClock clock;
    MemorySettings settings;
    X11Desktop desktop;
    X11WindowSystem windows{desktop};
    X11KeyboardGrab grab;
    X11WindowDesktops desktops;
    X11KeyboardMonitor presses;
    OutsidePressWatch outside{&presses};
    WindowSwitcherPanelPresenter presenter{
        {clock, settings, nullptr, desktops, grab, &outside, &windows, nullptr, [] {
             return std::optional<QRect>(QRect(0, 0, 1600, 1000));
         }}};
};

TEST_F(WindowSwitcherPresenterSystemTest,
       ShownWithoutAHotkeyItHoldsTheKeyboardAndStaysUpUntilTheUserClosesIt) {
    const QtMessageRecorder log{QtMessageRecorder::category("mivo.platform.x11")};
    for (int attempt = 1; attempt <= 25; ++attempt) {
        SCOPED_TRACE(attempt);
        activateOther();
        TaskProbe<WindowSwitcherPresentationResult> shown(show());
        // Well past the moment the window manager maps the panel.
        detail::spinUntil([&] { return shown.done(); }, 400ms);
        ASSERT_FALSE(shown.done()) << "closed by itself";
        ASSERT_TRUE(presenter.panel()->isVisible());
        EXPECT_EQ(holder.grab(), QStringLiteral("refused")) << "the panel holds the keyboard";

        // Escape is the user closing it.
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        ASSERT_TRUE(detail::spinUntil([&] { return shown.done(); }, 10s));
        EXPECT_EQ(shown.value().kind, Kind::cancelled);
        EXPECT_FALSE(presenter.panel()->isVisible());
    }
    EXPECT_TRUE(log.lines().filter(QStringLiteral("keyboard grab refused")).isEmpty())
        << log.lines().join(u'\n').toStdString();
}

TEST_F(WindowSwitcherPresenterSystemTest, WithTheKeyboardHeldElsewhereItTakesTheFocusOverAndStaysUp) {
    const QtMessageRecorder log{QtMessageRecorder::category("mivo.platform.x11")};
    for (int attempt = 1; attempt <= 10; ++attempt) {
        SCOPED_TRACE(attempt);
        activateOther();
        ASSERT_EQ(holder.grabOnceFree(), QStringLiteral("granted"));
        TaskProbe<WindowSwitcherPresentationResult> shown(show());
        // Past the last ask for the keyboard, the panel has the focus instead.
        const quint64 panel = quint64(presenter.panel()->winId());
        EXPECT_TRUE(detail::spinUntil([&] { return shown.done() || windows.activeWindow() == panel; }, 10s));
        detail::spinUntil([&] { return shown.done(); }, 300ms);
        ASSERT_FALSE(shown.done()) << "closed by itself while the focus was handed over";

        holder.release();
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        ASSERT_TRUE(detail::spinUntil([&] { return shown.done(); }, 10s));
        EXPECT_EQ(shown.value().kind, Kind::cancelled);
        EXPECT_EQ(log.lines().filter(QStringLiteral("keyboard grab refused")).size(), attempt)
            << "once a showing, for its last ask";
    }
}

} // namespace
} // namespace mivo::test
