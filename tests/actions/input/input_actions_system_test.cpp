#include "actions/input/click_mouse_action_handler.h"
#include "actions/input/move_mouse_action_handler.h"
#include "actions/input/scroll_content_action_handler.h"
#include "actions/input/simulate_keyboard_input_action_handler.h"
#include "actions/input/text_input_actions.h"
#include "model/configurations/rule_point_target.h"
#include "model/configurations/rule_text_composition.h"
#include "platform/key_codes.h"
#include "platform/linux/randr_screens.h"
#include "platform/linux/system_clock.h"
#include "platform/linux/x11_hotkey_center.h"
#include "platform/linux/xtest_input_injector.h"
#include "platform/sim/simulated_clock.h"
#include "platform/sim/simulated_workspace.h"
#include "support/task_helpers.h"
#include "support/typing_target.h"

#include <QProcess>
#include <gtest/gtest.h>
#include <memory>

namespace mivo {
namespace {

using namespace std::chrono_literals;
using V = RuleLoggerLoggedValue;

/// The input actions on the real display (Xvfb with openbox) through XTest, acting on the
/// typing target.
class InputActionsSystemTest : public ::testing::Test {
protected:
    SimulatedClock catalogClock;
    RuleComponentCatalog catalog{{}, catalogClock};
    XTestInputInjector injector;
    SimulatedWorkspace workspace{catalogClock};
    test::TypingTarget target{QStringLiteral(MIVO_TYPING_TARGET)};

    RuleActionContext contextOf(RuleComponentValue::Dictionary values) const {
        RuleActionContext context{.catalog = catalog};
        context.configuration = RuleTypedConfiguration{std::move(values)};
        return context;
    }

    /// Places the pointer, as a user would, before an action that acts where it stands.
    void placePointer(QPointF at) {
        auto session = test::runTask(injector.openSession());
        test::runTask(session->post({{.type = InputEvent::Type::mouseMoved, .location = at}}));
    }

    static RuleComponentValue text(const QString& value) { return RuleComponentValue::string(value); }
};

TEST_F(InputActionsSystemTest, ClicksArriveWhereThePointerStands) {
    const QPointF at = target.centre();
    placePointer(at);
    const QString where = QStringLiteral(" %1 %2 ").arg(at.x()).arg(at.y());
    ClickMouseActionHandler click{injector};
    test::runTask(
        click.execute(contextOf({{QStringLiteral("button"), text(QStringLiteral("left-button"))},
                                 {QStringLiteral("click"), text(QStringLiteral("single-click"))}})));
    EXPECT_EQ(target.next(2, {QStringLiteral("press"), QStringLiteral("release")}),
              (QStringList{QStringLiteral("press left") + where + QStringLiteral("none"),
                           QStringLiteral("release left") + where + QStringLiteral("none")}));

    // Apart from the single click, so that the two are not one double click.
    placePointer(at + QPointF(40, 0));
    const RuleActionExecutionResult result = test::runTask(
        click.execute(contextOf({{QStringLiteral("button"), text(QStringLiteral("left-button"))},
                                 {QStringLiteral("click"), text(QStringLiteral("double-click"))}})));
    const QStringList lines =
        target.next(4, {QStringLiteral("press"), QStringLiteral("release"), QStringLiteral("double")});
    EXPECT_TRUE(lines.contains(QStringLiteral("double left %1 %2 none").arg(at.x() + 40).arg(at.y())))
        << lines.join(u'\n').toStdString();
    EXPECT_EQ(result.logDetails.at(QStringLiteral("apiLog")),
              V::string(QStringLiteral("XTEST: available\nXTestFakeInput(XTEST, click=double-click): void")));
}

TEST_F(InputActionsSystemTest, AScrollDownOf150PointsIsThreeWheelClicks) {
    placePointer(target.centre());
    ScrollContentActionHandler scroll{injector};
    test::runTask(
        scroll.execute(contextOf({{QStringLiteral("direction"), text(QStringLiteral("down"))},
                                  {QStringLiteral("distance"), RuleComponentValue::integer(150)}})));
    EXPECT_EQ(target.next(3, {QStringLiteral("wheel")}),
              (QStringList{QStringLiteral("wheel 0 -120"), QStringLiteral("wheel 0 -120"),
                           QStringLiteral("wheel 0 -120")}));
}

TEST_F(InputActionsSystemTest, AMoveToTheScreensCentreIsConfirmedByThePointer) {
    RandrScreens screens;
    ASSERT_TRUE(test::detail::spinUntil(
        [&] { return screens.screens().has_value() && !screens.screens()->isEmpty(); }, 5000ms));
    const ScreenInfo screen = screens.screens()->first();
    SystemClock clock;
    MoveMouseActionHandler move{injector, screens, clock};
    RulePointTarget position;
    position.kind = RuleSpatialTargetKind::screen;
    position.coordinateMode = RulePointCoordinateMode::percentage;
    position.screenIdentifier = screen.id;
    position.xValue = RuleComponentValue::number(50);
    position.yValue = RuleComponentValue::number(50);
    const RuleActionExecutionResult result =
        test::runTask(move.execute(contextOf({{QStringLiteral("position"), position.componentValue()}})));
    EXPECT_EQ(result.outcome, RuleActionOutcome::succeeded({QStringLiteral("mouse_moved"), {}}));
    const QPointF expected(screen.geometry.x() + (screen.geometry.width() - 1) / 2.0,
                           screen.geometry.y() + (screen.geometry.height() - 1) / 2.0);
    const std::optional<QPointF> pointer = test::runTask(injector.pointerLocation());
    ASSERT_TRUE(pointer);
    EXPECT_LE(std::abs(pointer->x() - expected.x()), 1.0);
    EXPECT_LE(std::abs(pointer->y() - expected.y()), 1.0);
}

TEST_F(InputActionsSystemTest, KeysArriveWithTheirModifiersAndNoneStaysDown) {
    constexpr quint16 kK = 40;
    SimulateKeyboardInputActionHandler keyboard{injector};
    const QList<RuleKeyboardInputItem> items{
        {RuleKeyboardInputSource::key,
         {},
         RuleKeystroke(kK, {RuleHotkey::Modifiers::command, RuleHotkey::Modifiers::shift},
                       QStringLiteral("K"))}};
    test::runTask(keyboard.execute(
        contextOf({{QStringLiteral("inputs"), RuleKeyboardInputSequence::componentValue(items)}})));
    EXPECT_EQ(target.next(1, {QStringLiteral("key")}), QStringList{QStringLiteral("key Meta+Shift+K")});
    EXPECT_FALSE(test::anyModifierDown());
}

TEST_F(InputActionsSystemTest, InsertedTextArrivesExactly) {
    const QString written = QStringLiteral("Gr\u00fc\u00dfe \u2713 \u4e2d\u6587");
    InsertTextActionHandler insert{InsertTextActionHandler::insertTextByTyping(injector, workspace)};
    const RuleTextComposition composition{{{RuleTextFragmentSource::customText, written, std::nullopt}}};
    test::runTask(insert.execute(contextOf({{QStringLiteral("content"), composition.componentValue()}})),
                  10000ms);
    target.next(1, {QStringLiteral("text ") + written});
    EXPECT_EQ(target.lastText().toStdString(), written.toStdString());
}

TEST_F(InputActionsSystemTest, PasteInsertsTheClipboardText) {
    QProcess owner;
    owner.start(QStringLiteral(MIVO_CLIPBOARD_OWNER),
                {QStringLiteral("serve"), QStringLiteral("pasted words")});
    ASSERT_TRUE(test::waitForLine(owner, [](const QString& line) { return line == u"owned"; }));
    PasteClipboardActionHandler paste{PasteClipboardActionHandler::pasteWithKeystroke(injector, workspace)};
    test::runTask(paste.execute(contextOf({})));
    target.next(1, {QStringLiteral("text pasted words")});
    EXPECT_EQ(target.lastText(), QStringLiteral("pasted words"));
    owner.kill();
    owner.waitForFinished(5000);
}

/// The keyboard and text actions started by a global hotkey whose keys are held as a person
/// holds them: down, 120 ms, up. Until its key is up the hotkey's grab takes every key, and
/// its modifiers would join the typed keys.
class HotkeyStartedInputSystemTest : public InputActionsSystemTest {
protected:
    using Run = std::function<QCoro::Task<RuleActionExecutionResult>()>;

    /// Registers `combination`, starts `run` at its press, holds `keys` (xdotool's names) for
    /// `hold` and gives the code of the run's error, none when it succeeded.
    std::optional<QString> pressThenRun(HotkeyCombination combination, const QString& keys,
                                        std::chrono::milliseconds hold, const Run& run) {
        X11HotkeyCenter hotkeys;
        std::unique_ptr<test::TaskProbe<std::optional<test::ThrownError>>> running;
        HotkeyRegistration registration =
            test::runTask(hotkeys.registerHotkey(combination, HotkeyRepeat::once, [&] {
                running = std::make_unique<test::TaskProbe<std::optional<test::ThrownError>>>(
                    test::codedErrorOf(run()));
            }));
        EXPECT_TRUE(registration.isActive());
        QProcess chord;
        chord.start(
            QStringLiteral("sh"),
            {QStringLiteral("-c"), QStringLiteral("xdotool keydown %1 && sleep %2 && xdotool keyup %1")
                                       .arg(keys)
                                       .arg(double(hold.count()) / 1000.0)});
        EXPECT_TRUE(test::detail::spinUntil(
            [&] { return running && running->done() && chord.state() == QProcess::NotRunning; }, 20000ms));
        EXPECT_FALSE(running && running->failed());
        if (running && running->done() && !running->failed() && running->value()) {
            return running->value()->code;
        }
        return std::nullopt;
    }

    const HotkeyCombination superF9{101, KeyModifier::command};
    const QString superF9Keys = QStringLiteral("super+F9");
};

TEST_F(HotkeyStartedInputSystemTest, KeysTypedAtAHeldHotkeyReachTheFocusedWindowInOrder) {
    constexpr quint16 kH = 4;
    constexpr quint16 kI = 34;
    const QString hello = QStringLiteral("hello world");
    SimulateKeyboardInputActionHandler keyboard{injector};
    InsertTextActionHandler insert{InsertTextActionHandler::insertTextByTyping(injector, workspace)};
    PasteClipboardActionHandler paste{PasteClipboardActionHandler::pasteWithKeystroke(injector, workspace)};
    QProcess owner;
    owner.start(QStringLiteral(MIVO_CLIPBOARD_OWNER),
                {QStringLiteral("serve"), QStringLiteral("pasted words")});
    ASSERT_TRUE(test::waitForLine(owner, [](const QString& line) { return line == u"owned"; }));
    const auto keyboardInput = [&](QList<RuleKeyboardInputItem> items) {
        return [&keyboard, this, items] {
            return keyboard.execute(
                contextOf({{QStringLiteral("inputs"), RuleKeyboardInputSequence::componentValue(items)}}));
        };
    };
    struct Case {
        const char* label;
        HotkeyCombination combination;
        QString keys;
        Run run;
        QString expected;
    };
    const Case cases[] = {
        {"type text", superF9, superF9Keys,
         keyboardInput({{RuleKeyboardInputSource::text, hello, std::nullopt}}), hello},
        {"press keys with Ctrl+Shift+1", HotkeyCombination{18, KeyModifier::control | KeyModifier::shift},
         QStringLiteral("ctrl+shift+1"),
         keyboardInput({{RuleKeyboardInputSource::key, {}, RuleKeystroke(kH, {}, QStringLiteral("H"))},
                        {RuleKeyboardInputSource::key, {}, RuleKeystroke(kI, {}, QStringLiteral("I"))}}),
         QStringLiteral("hi")},
        {"insert text", superF9, superF9Keys,
         [&] {
             const RuleTextComposition composition{
                 {{RuleTextFragmentSource::customText, hello, std::nullopt}}};
             return insert.execute(contextOf({{QStringLiteral("content"), composition.componentValue()}}));
         },
         hello},
        {"paste", superF9, superF9Keys, [&] { return paste.execute(contextOf({})); },
         QStringLiteral("pasted words")},
    };
    // One field for all (a second would take the focus from the first, which takes it back):
    // each case adds its text to what the cases before typed.
    QString expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(pressThenRun(c.combination, c.keys, 120ms, c.run), std::nullopt);
        expected += c.expected;
        target.next(1, {QStringLiteral("text ") + expected});
        EXPECT_EQ(target.lastText().toStdString(), expected.toStdString());
        EXPECT_FALSE(test::anyModifierDown());
    }
    owner.kill();
    owner.waitForFinished(5000);
}

TEST_F(HotkeyStartedInputSystemTest, AHotkeyHeldPastTheWaitFailsTheRunAndTypesNothing) {
    SimulateKeyboardInputActionHandler keyboard{injector};
    const QList<RuleKeyboardInputItem> items{
        {RuleKeyboardInputSource::text, QStringLiteral("late"), std::nullopt}};
    const std::optional<QString> code =
        pressThenRun(superF9, superF9Keys, InputInjector::heldKeysLimit + 1500ms, [&] {
            return keyboard.execute(
                contextOf({{QStringLiteral("inputs"), RuleKeyboardInputSequence::componentValue(items)}}));
        });
    EXPECT_EQ(code, QStringLiteral("simulate_keyboard_input_event_source_unavailable"));
    // Once the keys are up a marker is typed: the field's first text is the marker alone.
    test::runTask(injector.typeText(QStringLiteral("x")), 10000ms);
    EXPECT_EQ(target.next(1, {QStringLiteral("text ")}), QStringList{QStringLiteral("text x")});
}

} // namespace
} // namespace mivo
