#include "actions/browser/chrome_bridge.h"
#include "panels/browser_picker/chrome_favicon_loader.h"
#include "panels/browser_picker/floating_chrome_window_picker_presenter.h"
#include "platform/keyboard_holder_client.h"
#include "platform/linux/system_clock.h"
#include "platform/linux/x11_desktop.h"
#include "platform/linux/x11_hotkey_center.h"
#include "platform/linux/x11_keyboard_grab.h"
#include "platform/linux/x11_keyboard_monitor.h"
#include "platform/linux/x11_window_desktops.h"
#include "platform/linux/x11_window_system.h"
#include "platform/linux/xcb_screen_capture.h"
#include "platform/sim/memory_settings.h"
#include "platform/sim/simulated_platform.h"
#include "support/image_colours.h"
#include "support/qt_warning_recorder.h"
#include "support/task_helpers.h"
#include "triggers/window_client.h"
#include "widgets/controls/glass_surface.h"
#include "widgets/theme/theme_manager.h"

#include <QProcess>
#include <gtest/gtest.h>
#include <memory>

namespace mivo::test {
namespace {

using namespace std::chrono_literals;
using Choice = std::optional<ChromeWindowPickerSelection>;

/// The browser window and tab picker on the real desktop, composed as the application composes
/// it (the keyboard grab taking the keyboard over from a held hotkey), over the simulated browser's
/// two windows (tabs "11" to "13" and "21", "22"), with another program's window active.
class ChromeWindowPickerPresenterSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            GTEST_SKIP() << "needs an X display (the test command provides one)";
        }
        QList<SimulatedBrowserBridge::Window> browserWindows;
        for (const auto& [id, tabs] :
             {std::pair{QStringLiteral("1"), 3}, std::pair{QStringLiteral("2"), 2}}) {
            SimulatedBrowserBridge::Window window;
            window.id = id;
            for (int tab = 1; tab <= tabs; ++tab) {
                const QString tabID = id + QString::number(tab);
                window.tabs.append({tabID, QStringLiteral("Tab ") + tabID, QString()});
            }
            browserWindows.append(window);
        }
        sim.browsers.setWindows(browserWindows, BrowserKind::chrome);
        sim.browsers.model(BrowserKind::chrome).frontWindowID = QStringLiteral("1");
        const std::optional<quint64> opened = client.open(QStringLiteral("other"), QStringLiteral("Other"));
        ASSERT_TRUE(opened);
        other = *opened;
    }
    void TearDown() override {
        if (!qEnvironmentVariableIsEmpty("DISPLAY")) {
            xdotool({QStringLiteral("keyup"), QStringLiteral("super"), QStringLiteral("F9")});
        }
    }

    BrowserServices services() { return {sim.browsers, clock, sim.workspace, windows}; }

    void activateOther() {
        ASSERT_TRUE(
            xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(other)}));
        ASSERT_TRUE(detail::spinUntil([&] { return windows.activeWindow() == other; }, 10s));
    }

    /// The picker, listing the browser's tabs when `showsTabs`.
    std::unique_ptr<FloatingChromeWindowPickerPresenter> makePicker(bool showsTabs) {
        settings.setValue(FloatingChromeWindowPickerPresenter::kShowsTabsKey, showsTabs);
        return std::make_unique<FloatingChromeWindowPickerPresenter>(
            FloatingChromeWindowPickerPresenter::Services{services(), grab, desktops, settings, nullptr,
                                                          favicons, [] { return QRect(0, 0, 1600, 1000); },
                                                          &outside});
    }

    std::unique_ptr<TaskProbe<Choice>> open(FloatingChromeWindowPickerPresenter& picker) {
        const QList<ChromeWindowSnapshot> snapshots =
            runTask(loadChromeWindowSnapshots(services(), {})).windows;
        return std::make_unique<TaskProbe<Choice>>(
            picker.choose(snapshots, {}, BrowserWindowPickerBackend::chrome, {}));
    }

    static void key(const char* name) { ASSERT_TRUE(xdotool({QStringLiteral("key"), QLatin1String(name)})); }

    WindowClient client{QStringLiteral("browser-picker-test")};
    quint64 other = 0;
    KeyboardHolder holder{QStringLiteral(MIVO_KEYBOARD_HOLDER)};
    SimulatedPlatform sim;
    SystemClock clock;
    MemorySettings settings;
    X11Desktop desktop;
    X11WindowSystem windows{desktop};
    X11HotkeyCenter hotkeys;
    X11KeyboardGrab grab{&hotkeys};
    X11WindowDesktops desktops;
    X11KeyboardMonitor presses;
    OutsidePressWatch outside{&presses};
    ChromeFaviconLoader favicons;
    ThemeManager theme{sim.appearance, settings, sim.hub};
};

TEST_F(ChromeWindowPickerPresenterSystemTest, OpenedByAHeldHotkeyItTakesTheKeyboardAndTheKeysPickATab) {
    const QtMessageRecorder log{QtMessageRecorder::category("mivo.platform.x11")};
    const std::unique_ptr<FloatingChromeWindowPickerPresenter> picker = makePicker(true);
    std::unique_ptr<TaskProbe<Choice>> shown;
    const HotkeyRegistration registration = runTask(hotkeys.registerHotkey(
        HotkeyCombination{101, KeyModifier::command}, HotkeyRepeat::once, [&] { shown = open(*picker); }));
    ASSERT_TRUE(registration.isActive());
    for (int attempt = 1; attempt <= 5; ++attempt) {
        SCOPED_TRACE(attempt);
        // Every other time the keys stay down past the panel's first half second of asking for the
        // keyboard, and the first keys come while they are.
        const bool heldOn = attempt % 2 == 0;
        activateOther();
        shown.reset();
        // Held as a hand holds it: the hotkey's key holds the keyboard until it is up, or until the
        // panel takes it over.
        QProcess chord;
        chord.start(QStringLiteral("sh"),
                    {QStringLiteral("-c"), heldOn
                                               ? QStringLiteral("xdotool keydown super+F9")
                                               : QStringLiteral("xdotool keydown super+F9 && sleep 0.12 && "
                                                                "xdotool keyup super+F9")});
        ASSERT_TRUE(detail::spinUntil([&] { return shown && chord.state() == QProcess::NotRunning; }, 20s));
        // Well past the moment the window manager maps the panel.
        detail::spinUntil([&] { return shown->done(); }, heldOn ? 1500ms : 400ms);
        ASSERT_FALSE(shown->done()) << "closed by itself";
        EXPECT_TRUE(picker->holdsKeyboard());
        EXPECT_EQ(holder.grab(), QStringLiteral("refused")) << "the panel holds the keyboard";
        ASSERT_TRUE(detail::spinUntil([&] { return picker->state().loadingWindowIDs.isEmpty(); }, 10s));
        if (attempt == 1) {
            // What the screen shows there is the card, not a window left unpainted; its rounded
            // corners left out.
            const int inset = FloatingOverlayPanelSurface::margin + 16;
            const QRect card = picker->panel()->frameGeometry().adjusted(inset, inset, -inset, -inset);
            XcbScreenCapture screen;
            std::pair<double, QRgb> common{0, 0};
            EXPECT_TRUE(detail::spinUntil(
                [&] {
                    common = commonestColour(runTask(screen.capture(card)));
                    return common.first > 0.4 && qGray(common.second) > 0;
                },
                10s))
                << "the commonest colour " << QColor(common.second).name().toStdString() << " covers "
                << common.first;
        }
        EXPECT_EQ(picker->state().highlightedTabID, QStringLiteral("11"));

        // Down twice is the third tab of the front window; Return picks it.
        key("Down");
        key("Down");
        if (heldOn) {
            ASSERT_TRUE(xdotool({QStringLiteral("keyup"), QStringLiteral("super"), QStringLiteral("F9")}));
        }
        key("Return");
        ASSERT_TRUE(detail::spinUntil([&] { return shown->done(); }, 10s));
        EXPECT_EQ(shown->value(), (ChromeWindowPickerSelection{QStringLiteral("1"), 3}));
        EXPECT_EQ(picker->panel(), nullptr);
    }
    EXPECT_TRUE(log.lines().filter(QStringLiteral("keyboard grab refused")).isEmpty())
        << log.lines().join(u'\n').toStdString();
}

TEST_F(ChromeWindowPickerPresenterSystemTest, WithTheKeyboardHeldElsewhereItTakesTheFocusAndStaysUp) {
    const std::unique_ptr<FloatingChromeWindowPickerPresenter> picker = makePicker(false);
    for (int attempt = 1; attempt <= 5; ++attempt) {
        SCOPED_TRACE(attempt);
        activateOther();
        ASSERT_EQ(holder.grabOnceFree(), QStringLiteral("granted"));
        const std::unique_ptr<TaskProbe<Choice>> shown = open(*picker);
        ASSERT_NE(picker->panel(), nullptr);
        const quint64 panel = quint64(picker->panel()->winId());
        EXPECT_TRUE(detail::spinUntil([&] { return shown->done() || windows.activeWindow() == panel; }, 10s));
        detail::spinUntil([&] { return shown->done(); }, 300ms);
        ASSERT_FALSE(shown->done()) << "closed by itself while the focus was handed over";
        EXPECT_FALSE(picker->holdsKeyboard());

        // The keys reach the active panel: Down is the second window.
        holder.release();
        key("Down");
        key("Return");
        ASSERT_TRUE(detail::spinUntil([&] { return shown->done(); }, 10s));
        EXPECT_EQ(shown->value(), (ChromeWindowPickerSelection{QStringLiteral("2"), std::nullopt}));
    }
}

} // namespace
} // namespace mivo::test
