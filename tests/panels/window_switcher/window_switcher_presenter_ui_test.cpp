#include "panels/window_switcher/window_switcher_test_support.h"
#include "widgets/controls/glass_surface.h"

#include <QTest>
#include <QWindow>

namespace mivo::test {
namespace {

using Kind = WindowSwitcherPresentationResult::Kind;
constexpr auto grid = WindowSwitcherPresentationLayout::horizontal;
constexpr auto list = WindowSwitcherPresentationLayout::vertical;

using WindowSwitcherPresenterTest = WindowSwitcherFixture;

/// One way through the switcher: how it opens, the keys pressed, and the highlight it is left
/// on while up, or its answer (with the picked item).
struct KeyCase {
    const char* name;
    int count;
    WindowSwitcherInteractionMode mode;
    WindowSwitcherPresentationLayout layout;
    bool skipsFirst;
    std::function<void()> keys;
    std::optional<qsizetype> highlight;
    std::optional<Kind> answer = std::nullopt;
    std::optional<int> picked = std::nullopt;
};

TEST_F(WindowSwitcherPresenterTest, KeysMoveTheHighlightPickAndCancelAsEachModeSays) {
    const auto none = [] {
    };
    const auto steps = [](std::initializer_list<quint32> keysyms) {
        return [pressed = std::vector<quint32>(keysyms)] {
            for (const quint32 keysym : pressed) {
                tap(keysym);
            }
        };
    };
    const auto held = [](quint32 keysym, quint16 extra = 0) {
        tap(keysym, keys::controlState | keys::altState | extra);
    };
    const KeyCase cases[] = {
        {"an empty list has no highlight", 0, persistent(), list, false, none, std::nullopt},
        {"an empty list ignores Return", 0, persistent(), list, false, steps({keys::returnKey}),
         std::nullopt},
        {"an empty held list ignores the release", 0, hold(), list, false, releaseAlt, std::nullopt},
        {"an empty list cancels on Escape", 0, persistent(), list, false, steps({keys::escape}), std::nullopt,
         Kind::cancelled},
        {"persistent starts on the first item", 4, persistent(), list, true, none, 0},
        {"held from the back starts on the last", 4, hold(true), list, false, none, 3},
        {"held, skipping one of one, starts on it", 1, hold(), list, true, none, 0},
        {"held, skipping one of two, starts on the second", 2, hold(), list, true, none, 1},
        {"persistent ignores the skip", 2, persistent(), list, true, none, 0},
        {"the trigger key steps on", 4, hold(), list, false, [&] { held(keys::w); }, 1},
        {"Shift with the trigger key steps back", 4, hold(), list, false,
         [&] { held(keys::w, keys::shiftState); }, 3},
        {"Up and Down move and wrap in the list", 4, persistent(), list, false,
         steps({keys::up, keys::up, keys::down}), 3},
        {"Left and Right do nothing in the list", 4, persistent(), list, false,
         steps({keys::right, keys::left}), 0},
        {"grid: Up from 1 goes to 11", 12, persistent(), grid, false, steps({keys::right, keys::up}), 11},
        {"grid: Up from 3 goes to 8", 12, persistent(), grid, false,
         steps({keys::right, keys::right, keys::right, keys::up}), 8},
        {"grid: Down from 8 goes to 3", 12, persistent(), grid, false,
         steps({keys::left, keys::left, keys::left, keys::left, keys::down}), 3},
        {"grid: Right from 11 goes to 0", 12, persistent(), grid, false, steps({keys::left, keys::right}), 0},
        {"Shift pressed steps back once, held or released does not move", 4, hold(), list, false,
         [] {
             const quint16 down = keys::controlState | keys::altState;
             sendKey(true, keys::shift, down);
             sendKey(true, keys::shift, down | keys::shiftState);
             sendKey(true, keys::shift, down | keys::shiftState);
             sendKey(false, keys::shift, down | keys::shiftState);
         },
         3},
        {"a new press of Shift steps back again", 4, hold(), list, false,
         [] {
             const quint16 down = keys::controlState | keys::altState;
             sendKey(true, keys::shift, down);
             sendKey(false, keys::shift, down | keys::shiftState);
             sendKey(true, keys::shift, down);
         },
         2},
        {"releasing a held modifier picks", 4, hold(), list, true, releaseAlt, std::nullopt, Kind::selected,
         1},
        {"held Return does nothing", 4, hold(), list, false, [&] { held(keys::returnKey); }, 0},
        {"persistent Return picks", 4, persistent(), list, false, steps({keys::down, keys::returnKey}),
         std::nullopt, Kind::selected, 1},
        {"persistent keypad Enter picks", 4, persistent(), list, false, steps({keys::keypadEnter}),
         std::nullopt, Kind::selected, 0},
        {"persistent ignores modifiers", 4, persistent(), list, false, releaseAlt, 0},
        {"held Escape cancels", 4, hold(), list, false, [&] { held(keys::escape); }, std::nullopt,
         Kind::cancelled},
    };
    for (const KeyCase& each : cases) {
        SCOPED_TRACE(each.name);
        heldModifiers = 0;
        auto probe = open(each.count, each.mode, each.layout, each.skipsFirst);
        ASSERT_TRUE(presenter.isPresenting());
        each.keys();
        runQueuedCalls();
        if (!each.answer) {
            EXPECT_FALSE(probe.done());
            EXPECT_EQ(highlight(), each.highlight);
            tap(keys::escape);
            runQueuedCalls();
            ASSERT_TRUE(probe.done());
            continue;
        }
        ASSERT_TRUE(probe.done());
        EXPECT_EQ(probe.value().kind, *each.answer);
        if (each.picked) {
            ASSERT_TRUE(probe.value().item);
            EXPECT_EQ(probe.value().item->windowTitle, QStringLiteral("Window %1").arg(*each.picked));
        }
        EXPECT_FALSE(presenter.panel()->isVisible());
        EXPECT_FALSE(grab.isHeld()) << "the keyboard is given back";
        EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
    }
}

TEST_F(WindowSwitcherPresenterTest, ThePanelIsSizedForItsItemsPlacedAboveTheMiddleAndOnEveryDesktop) {
    const struct {
        int count;
        WindowSwitcherPresentationLayout layout;
        QSize size;
    } cases[] = {
        {0, list, {656, 155}}, {3, list, {656, 211}},  {40, list, {656, 575}},
        {0, grid, {672, 239}}, {12, grid, {672, 447}}, {40, grid, {672, 447}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.count);
        auto probe = open(each.count, persistent(), each.layout);
        const QRect frame = presenter.panel()->geometry();
        EXPECT_EQ(frame.size(), each.size);
        EXPECT_EQ(frame.center().x(), 719);
        EXPECT_NEAR(frame.center().y(), 25 + 437.5 - 87.5, 1);
        EXPECT_TRUE(presenter.panel()->isVisible());
        EXPECT_EQ(desktops.preparedWindows().constLast(), quint64(presenter.panel()->winId()));
        EXPECT_EQ(presenter.panelWindow()->id, quint64(presenter.panel()->winId()));
        tap(keys::escape);
        runQueuedCalls();
        EXPECT_TRUE(probe.done());
    }
    EXPECT_EQ(desktops.preparedWindows().size(), 6) << "prepared before every showing";
    EXPECT_FALSE(presenter.panel()->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
}

TEST_F(WindowSwitcherPresenterTest, ASecondRequestJoinsTheShowingAndEveryRequestGetsTheOneAnswer) {
    auto first = open(4, hold());
    EXPECT_EQ(highlight(), 0);
    auto second = open(4, hold());
    EXPECT_EQ(highlight(), 1) << "the same hotkey again steps on";
    auto third = open(4, hold(true));
    EXPECT_EQ(highlight(), 0) << "with Shift, back";
    WindowSwitcherInteractionMode other = hold();
    other.triggerKeyCode = 48;
    auto fourth = open(4, other);
    EXPECT_EQ(highlight(), 0) << "another hotkey joins without stepping";
    auto fifth = open(4, persistent());
    EXPECT_EQ(highlight(), 0);
    EXPECT_EQ(presenter.state().mode.kind, WindowSwitcherInteractionMode::Kind::hold);

    tap(keys::w, keys::controlState | keys::altState);
    tap(keys::w, keys::controlState | keys::altState);
    releaseAlt();
    for (auto* probe : {&first, &second, &third, &fourth, &fifth}) {
        ASSERT_TRUE(probe->done());
        EXPECT_EQ(probe->value().kind, Kind::selected);
        EXPECT_EQ(probe->value().item->windowTitle, QStringLiteral("Window 2"));
        EXPECT_EQ(probe->value().context.interactionMode, QStringLiteral("hold"));
    }
}

TEST_F(WindowSwitcherPresenterTest, CancellingOneOfTwoRequestsAnswersItAndKeepsThePanelForTheOther) {
    CancellationSource firstSource;
    CancellationSource secondSource;
    auto first = open(3, persistent(), list, false, firstSource.token());
    auto second = open(3, persistent(), list, false, secondSource.token());
    clock.advance(250ms);
    firstSource.cancel();
    EXPECT_FALSE(first.done()) << "withdrawn on a later turn";
    runQueuedCalls();
    ASSERT_TRUE(first.done());
    EXPECT_EQ(first.value().kind, Kind::cancelled);
    EXPECT_EQ(first.value().context.interactionDurationMilliseconds, 250) << "the panel is still up";
    EXPECT_TRUE(presenter.panel()->isVisible());
    EXPECT_TRUE(grab.isHeld());
    EXPECT_FALSE(second.done());

    secondSource.cancel();
    runQueuedCalls();
    ASSERT_TRUE(second.done());
    EXPECT_EQ(second.value().kind, Kind::cancelled);
    EXPECT_EQ(second.value().context.interactionDurationMilliseconds, std::nullopt) << "dismissed first";
    EXPECT_EQ(second.value().context.panelPreparationDurationMilliseconds, std::nullopt);
    EXPECT_FALSE(presenter.panel()->isVisible());
    EXPECT_FALSE(grab.isHeld());

    CancellationSource fired;
    fired.cancel();
    auto late = open(3, persistent(), list, false, fired.token());
    ASSERT_TRUE(late.done());
    EXPECT_EQ(late.value().kind, Kind::cancelled);
    EXPECT_FALSE(presenter.panel()->isVisible()) << "an already cancelled request shows nothing";
}

TEST_F(WindowSwitcherPresenterTest, TheSearchKeyIsFOnlyWhenTheSwitcherIsHeldByS) {
    const struct {
        const char* name;
        WindowSwitcherInteractionMode mode;
        quint32 searchKey;
        const char* display;
    } cases[] = {
        {"held by W", hold(), keys::s, "S"},
        {"held by S", hold(false, keys::sCode), keys::f, "F"},
        {"persistent", persistent(), keys::s, "S"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        heldModifiers = 0;
        auto probe = open(3, each.mode);
        EXPECT_EQ(presenter.state().searchShortcutDisplay, QString::fromLatin1(each.display));
        tap(each.searchKey, each.mode.kind == WindowSwitcherInteractionMode::Kind::hold
                                ? quint16(keys::controlState | keys::altState)
                                : quint16(0));
        EXPECT_TRUE(presenter.state().isSearching);
        EXPECT_EQ(QWidget::keyboardGrabber(), presenter.view()->searchField()) << "typing goes to the field";
        tap(keys::escape);
        EXPECT_FALSE(presenter.state().isSearching) << "Escape leaves the search, not the switcher";
        tap(keys::escape);
        ASSERT_TRUE(probe.done());
        EXPECT_EQ(probe.value().kind, Kind::cancelled);
    }
}

TEST_F(WindowSwitcherPresenterTest, ASearchStartedWhileHeldStaysUpOnReleaseAndReturnPicksTheFilteredItem) {
    const auto requestedAt = clock.continuousNow();
    // The panel shows 40 ms after the action asked.
    clock.advance(40ms);
    heldModifiers = KeyModifier::control | KeyModifier::option;
    TaskProbe<WindowSwitcherPresentationResult> probe(
        presenter.choose(items(12), hold(), list, true, requestedAt, {}));
    runQueuedCalls();
    tap(keys::s, keys::controlState | keys::altState);
    releaseAlt();
    EXPECT_FALSE(probe.done()) << "after the search began the release does not pick";
    QTest::keyClicks(presenter.view()->searchField(), QStringLiteral("window 1"));
    EXPECT_EQ(presenter.state().searchQuery, QStringLiteral("window 1"));
    EXPECT_EQ(presenter.state().filteredItems().size(), 3);
    EXPECT_EQ(highlight(), 0);
    tap(keys::down);
    clock.advance(500ms);
    tap(keys::returnKey);
    ASSERT_TRUE(probe.done());
    const WindowSwitcherPresentationResult& answer = probe.value();
    EXPECT_EQ(answer.kind, Kind::selected);
    EXPECT_EQ(answer.item->windowTitle, QStringLiteral("Window 10"));
    EXPECT_EQ(answer.context.interactionMode, QStringLiteral("persistent"));
    EXPECT_TRUE(answer.context.usedSearch);
    EXPECT_EQ(answer.context.panelPreparationDurationMilliseconds, 40);
    EXPECT_EQ(answer.context.interactionDurationMilliseconds, 500);
    EXPECT_FALSE(grab.isHeld());
}

TEST_F(WindowSwitcherPresenterTest, ModifiersLetGoBeforeTheShowingPickTheFirstHighlightOnceUp) {
    heldModifiers = KeyModifier::control;
    TaskProbe<WindowSwitcherPresentationResult> probe(
        presenter.choose(items(3), hold(), list, true, clock.continuousNow(), {}));
    EXPECT_FALSE(probe.done()) << "the pick waits until the panel is up";
    EXPECT_TRUE(presenter.panel()->isVisible());
    runQueuedCalls();
    ASSERT_TRUE(probe.done());
    EXPECT_EQ(probe.value().kind, Kind::selected);
    EXPECT_EQ(probe.value().item->windowTitle, QStringLiteral("Window 1"));
}

TEST_F(WindowSwitcherPresenterTest, LettingGoOfTheModifiersWhileTheHotkeysKeyRepeatsPicksOnceItIsUp) {
    // W as X gives it: its key code and the server's time. It has been held since before the
    // panel had the keyboard, so it reaches the panel as repeats: a release and a press of one time.
    const auto w = [](bool press, quint16 state, quint64 time) {
        QWidget* target = QWidget::keyboardGrabber();
        ASSERT_NE(target, nullptr);
        QKeyEvent event(press ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_W, Qt::NoModifier, quint32{25},
                        keys::w, quint32{state});
        event.setTimestamp(time);
        QApplication::sendEvent(target, &event);
    };
    const quint16 held = keys::controlState | keys::altState;
    TaskProbe<WindowSwitcherPresentationResult> probe = open(3, hold(), list, true);
    w(false, held, 700);
    w(true, held, 700);
    ASSERT_EQ(highlight(), 1) << "a repeat does not step on";
    // Alt let go while W still repeats: picked now, the window picked would get W's repeats.
    releaseAlt();
    runQueuedCalls();
    EXPECT_FALSE(probe.done());
    // A repeat is no release, also when its press is handled a while after its release.
    w(false, keys::controlState, 740);
    runQueuedCalls();
    clock.advance(WindowSwitcherPanelPresenter::kRepeatPressWait / 2);
    w(true, keys::controlState, 740);
    clock.advance(WindowSwitcherPanelPresenter::kRepeatPressWait);
    runQueuedCalls();
    EXPECT_FALSE(probe.done());
    EXPECT_TRUE(presenter.panel()->isVisible());
    w(false, keys::controlState, 760);
    runQueuedCalls();
    EXPECT_FALSE(probe.done()) << "a repeat's press may still come";
    clock.advance(WindowSwitcherPanelPresenter::kRepeatPressWait);
    runQueuedCalls();
    ASSERT_TRUE(probe.done());
    EXPECT_EQ(probe.value().kind, Kind::selected);
    EXPECT_EQ(probe.value().item->windowTitle, QStringLiteral("Window 1"));

    // W let go first (or never seen to repeat): the release of the modifiers picks at once.
    TaskProbe<WindowSwitcherPresentationResult> again = open(3, hold(), list, true);
    w(false, held, 900);
    w(true, held, 900);
    w(false, held, 930);
    releaseAlt();
    runQueuedCalls();
    ASSERT_TRUE(again.done());
    EXPECT_EQ(again.value().kind, Kind::selected);
}

TEST_F(WindowSwitcherPresenterTest, APressOutsideTheOtherWindowBecomingActiveAndDismissCancel) {
    {
        SCOPED_TRACE("a press inside does not cancel, one outside does");
        auto probe = open(3, hold());
        pointer = presenter.panel()->geometry().center();
        pointerPresses.click(1);
        pointerPresses.click(4);
        runQueuedCalls();
        EXPECT_FALSE(probe.done());
        pointer = QPoint(5, 5);
        pointerPresses.click(4);
        runQueuedCalls();
        EXPECT_FALSE(probe.done()) << "the wheel is no press";
        pointerPresses.click(3);
        EXPECT_FALSE(probe.done()) << "cancelled after the press is handled";
        runQueuedCalls();
        ASSERT_TRUE(probe.done());
        EXPECT_EQ(probe.value().kind, Kind::cancelled);
        EXPECT_FALSE(pointerPresses.isRunning()) << "the watch ends with the showing";
    }
    {
        SCOPED_TRACE("another window becoming active");
        auto probe = open(3, persistent());
        windows.setActiveWindow(quint64(presenter.panel()->winId()));
        runQueuedCalls();
        EXPECT_FALSE(probe.done()) << "the panel itself may become active";
        windows.setActiveWindow(77);
        runQueuedCalls();
        ASSERT_TRUE(probe.done());
        EXPECT_EQ(probe.value().kind, Kind::cancelled);
    }
    {
        // The window manager hands the focus over through no window, and may give it back to
        // the window that had it; only another window taking it is the user's doing.
        constexpr quint64 before = 50;
        constexpr quint64 panel = 0;
        constexpr quint64 none = 1;
        struct Case {
            const char* name;
            std::vector<quint64> actives;
            bool cancels;
        };
        const Case cases[] = {
            {"through no window to the panel", {none, panel, none}, false},
            {"through no window and back, the panel never active", {none, before, none, before}, false},
            {"another window after the hand-over", {none, panel, none, 77}, true},
            {"back to the first window once the panel had it", {panel, before}, true},
            {"another window straight away", {none, 77}, true},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            windows.setActiveWindow(before);
            runQueuedCalls();
            auto probe = open(3, persistent());
            for (const quint64 active : c.actives) {
                windows.setActiveWindow(active == none    ? std::nullopt
                                        : active == panel ? std::optional(quint64(presenter.panel()->winId()))
                                                          : std::optional(active));
                runQueuedCalls();
            }
            EXPECT_EQ(probe.done(), c.cancels);
            if (!probe.done()) {
                tap(keys::escape);
            }
            ASSERT_TRUE(probe.done());
            EXPECT_EQ(probe.value().kind, Kind::cancelled);
        }
    }
    {
        SCOPED_TRACE("the Dismiss button");
        auto probe = open(3, persistent());
        const std::optional<QRectF> dismiss = presenter.view()->dismissButtonRect();
        ASSERT_TRUE(dismiss);
        QTest::mouseClick(presenter.view(), Qt::LeftButton, {}, dismiss->center().toPoint());
        ASSERT_TRUE(probe.done());
        EXPECT_EQ(probe.value().kind, Kind::cancelled);
    }
    windows.setActiveWindow(78);
    runQueuedCalls();
    EXPECT_FALSE(grab.isHeld());
}

TEST_F(WindowSwitcherPresenterTest, AClickOnAnItemPicksIt) {
    for (const auto layout : {list, grid}) {
        auto probe = open(8, persistent(), layout);
        QTest::mouseClick(presenter.view(), Qt::LeftButton, {},
                          presenter.view()->itemRect(6).center().toPoint());
        ASSERT_TRUE(probe.done());
        EXPECT_EQ(probe.value().kind, Kind::selected);
        EXPECT_EQ(probe.value().item->windowTitle, QStringLiteral("Window 6"));
    }
}

TEST_F(WindowSwitcherPresenterTest, ARefusedGrabAnswersHeldRequestsAtOnceAndLetsAPersistentOneTakeTheFocus) {
    grab.setGrants(false);
    auto held = open(3, hold());
    EXPECT_FALSE(held.done()) << "the hotkey's own key may hold the keyboard a moment longer";
    clock.advance(400ms);
    EXPECT_FALSE(held.done());
    clock.advance(200ms);
    ASSERT_TRUE(held.done());
    EXPECT_EQ(held.value().kind, Kind::inputUnavailable);
    EXPECT_FALSE(presenter.panel()->isVisible());
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
    EXPECT_FALSE(grab.isHeld());

    auto late = open(3, hold());
    clock.advance(100ms);
    grab.setGrants(true);
    clock.advance(20ms);
    EXPECT_EQ(grab.holder(), presenter.panel()->windowHandle()) << "granted on a later ask";
    releaseAlt();
    ASSERT_TRUE(late.done());
    EXPECT_EQ(late.value().kind, Kind::selected);
    grab.setGrants(false);

    auto persistentProbe = open(3, persistent());
    EXPECT_TRUE(presenter.panel()->isVisible());
    EXPECT_EQ(QWidget::keyboardGrabber(), presenter.view()) << "keys still reach the panel";
    clock.advance(600ms);
    EXPECT_FALSE(persistentProbe.done()) << "it stays up without the keyboard";
    EXPECT_EQ(QWidget::keyboardGrabber(), presenter.view());
    tap(keys::down);
    tap(keys::returnKey);
    ASSERT_TRUE(persistentProbe.done());
    EXPECT_EQ(persistentProbe.value().item->windowTitle, QStringLiteral("Window 1"));
}

TEST_F(WindowSwitcherPresenterTest, OnlyTheLastOfTheTriesForTheKeyboardTellsOfARefusal) {
    for (const auto& mode : {hold(), persistent()}) {
        SCOPED_TRACE(mode.text().toStdString());
        const int logged = grab.loggedRefusals();
        grab.setGrants(false);
        auto late = open(3, mode);
        clock.advance(60ms);
        grab.setGrants(true);
        clock.advance(20ms);
        EXPECT_EQ(grab.holder(), presenter.panel()->windowHandle()) << "granted on a later ask";
        EXPECT_EQ(grab.loggedRefusals(), logged) << "the refusals before are no news";
        tap(keys::escape);
        ASSERT_TRUE(late.done());

        grab.setGrants(false);
        auto refused = open(3, mode);
        clock.advance(600ms);
        EXPECT_EQ(grab.loggedRefusals(), logged + 1) << "the last try is";
        if (!refused.done()) {
            tap(keys::escape);
        }
        ASSERT_TRUE(refused.done());
        grab.setGrants(true);
    }
}

TEST_F(WindowSwitcherPresenterTest, TheGrabIsOnThePanelOnlyWhileItIsUp) {
    presenter.makePanel();
    EXPECT_FALSE(grab.isHeld());
    auto probe = open(3, hold());
    EXPECT_EQ(grab.holder(), presenter.panel()->windowHandle());
    EXPECT_TRUE(pointerPresses.isRunning());
    releaseAlt();
    ASSERT_TRUE(probe.done());
    EXPECT_FALSE(grab.isHeld());
    EXPECT_FALSE(pointerPresses.isRunning());
    EXPECT_EQ(presenter.state().highlightedIndex, std::nullopt) << "the state goes back to idle";
    EXPECT_EQ(presenter.state().mode.kind, WindowSwitcherInteractionMode::Kind::persistent);
}

} // namespace
} // namespace mivo::test
