#pragma once

#include "panels/window_switcher/window_switcher_items.h"
#include "panels/window_switcher/window_switcher_panel_presenter.h"
#include "panels/window_switcher/window_switcher_view.h"
#include "platform/sim/memory_settings.h"
#include "platform/sim/simulated_clock.h"
#include "platform/sim/simulated_keyboard_grab.h"
#include "platform/sim/simulated_keyboard_monitor.h"
#include "platform/sim/simulated_window_desktops.h"
#include "platform/sim/simulated_window_system.h"
#include "support/task_helpers.h"
#include "ui/ui_test_support.h"

#include <QApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>

namespace mivo::test {

/// X keysyms and state bits of the keys the tests press.
namespace keys {
constexpr quint32 w = 0x77;
constexpr quint32 s = 0x73;
constexpr quint32 f = 0x66;
constexpr quint32 returnKey = 0xff0d;
constexpr quint32 keypadEnter = 0xff8d;
constexpr quint32 escape = 0xff1b;
constexpr quint32 left = 0xff51;
constexpr quint32 up = 0xff52;
constexpr quint32 right = 0xff53;
constexpr quint32 down = 0xff54;
constexpr quint32 shift = 0xffe1;
constexpr quint32 control = 0xffe3;
constexpr quint32 alt = 0xffe9;
constexpr quint16 shiftState = 0x1;
constexpr quint16 controlState = 0x4;
constexpr quint16 altState = 0x8;
/// The stored code of W.
constexpr quint16 wCode = 13;
constexpr quint16 sCode = 1;
} // namespace keys

/// The switcher on the simulated desktop: a 1440 × 875 visible frame, the keyboard grab, the
/// pointer watch and the window system, with the held modifiers and the pointer set by the test.
struct WindowSwitcherFixture : ::testing::Test {
    SimulatedClock clock;
    MemorySettings settings;
    SimulatedWindowDesktops desktops;
    SimulatedKeyboardGrab grab;
    SimulatedKeyboardMonitor pointerPresses;
    SimulatedWindowSystem windows;
    quint8 heldModifiers = 0;
    QPoint pointer{5, 5};
    OutsidePressWatch outsidePresses{&pointerPresses, [this] {
                                         return pointer;
                                     }};
    WindowSwitcherPanelPresenter presenter{{clock, settings, nullptr, desktops, grab, &outsidePresses,
                                            &windows, nullptr,
                                            [] { return std::optional<QRect>(QRect(0, 25, 1440, 875)); },
                                            [this] {
                                                return heldModifiers;
                                            }}};

    static QList<WindowSwitcherItem> items(int count) { return switcherItems(count); }
    /// Held open by Ctrl+Alt and `keyCode` (W unless told).
    static WindowSwitcherInteractionMode hold(bool startsPrevious = false, quint16 keyCode = keys::wCode) {
        WindowSwitcherInteractionMode mode;
        mode.kind = WindowSwitcherInteractionMode::Kind::hold;
        mode.triggerKeyCode = keyCode;
        mode.triggerKeyDisplay = keyCode == keys::sCode ? QStringLiteral("S") : QStringLiteral("W");
        mode.holdModifiers = {RuleHotkey::Modifiers::control, RuleHotkey::Modifiers::option};
        mode.startsPrevious = startsPrevious;
        return mode;
    }
    static WindowSwitcherInteractionMode persistent() { return {}; }

    /// Opens the switcher; for a held one, Ctrl and Alt are down.
    TaskProbe<WindowSwitcherPresentationResult>
    open(int count, WindowSwitcherInteractionMode mode,
         WindowSwitcherPresentationLayout layout = WindowSwitcherPresentationLayout::vertical,
         bool skipsFirst = false, CancellationToken token = {}) {
        if (mode.kind == WindowSwitcherInteractionMode::Kind::hold && heldModifiers == 0) {
            heldModifiers = KeyModifier::control | KeyModifier::option;
        }
        TaskProbe<WindowSwitcherPresentationResult> probe(presenter.choose(
            items(count), mode, layout, skipsFirst, clock.continuousNow(), std::move(token)));
        runQueuedCalls();
        return probe;
    }

    /// A key event as X delivers it (the keysym and the state before it) to the widget that
    /// holds Qt's keyboard grab. A release after the panel closed goes elsewhere.
    static void sendKey(bool press, quint32 keysym, quint16 state = 0) {
        QWidget* target = QWidget::keyboardGrabber();
        if (!press && target == nullptr) {
            return;
        }
        ASSERT_NE(target, nullptr) << "nothing holds the keyboard";
        QKeyEvent event(press ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier,
                        quint32{0}, keysym, quint32{state});
        QApplication::sendEvent(target, &event);
    }
    static void tap(quint32 keysym, quint16 state = 0) {
        sendKey(true, keysym, state);
        sendKey(false, keysym, state);
    }
    /// Releases Alt with Ctrl still down: the hold ends.
    static void releaseAlt() { sendKey(false, keys::alt, keys::controlState | keys::altState); }

    std::optional<qsizetype> highlight() const { return presenter.state().highlightedIndex; }
};

} // namespace mivo::test
