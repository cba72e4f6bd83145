#include "platform/linux/x11_hotkey_center.h"
#include "platform/linux/xcb_reply.h"
#include "triggers/global_hotkey_trigger_provider.h"
#include "triggers/script_trigger_engine_fixture.h"

#include <QProcess>
#include <memory>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace mivo::test {
namespace {

const QString kSuperAltH = QStringLiteral("keycode:4;modifiers:command,option;display:H");
const QString kCtrlAltK = QStringLiteral("keycode:40;modifiers:control,option;display:K");
const QString kSuperTab = QStringLiteral("keycode:48;modifiers:command;display:Tab");

/// Another X client holding Ctrl+Alt+K, as a desktop's shortcut daemon would.
class OtherClientGrab {
public:
    OtherClientGrab() {
        m_connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_connection) != 0) {
            return;
        }
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(m_connection);
        std::unique_ptr<xcb_keycode_t, XcbFree<xcb_keycode_t>> codes(
            xcb_key_symbols_get_keycode(symbols, 0x6b));
        xcb_key_symbols_free(symbols);
        if (!codes) {
            return;
        }
        const XcbReply<xcb_generic_error_t> error(xcb_request_check(
            m_connection, xcb_grab_key_checked(m_connection, 1, root, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1,
                                               codes.get()[0], XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)));
        m_held = !error;
    }
    ~OtherClientGrab() { xcb_disconnect(m_connection); }

    bool isHeld() const { return m_held; }

private:
    xcb_connection_t* m_connection = nullptr;
    bool m_held = false;
};

/// Whether a plain X client is refused the key of `keysym` with `modifiers` (it gives back
/// whatever it was granted).
bool isHeldByAnotherClient(xcb_keysym_t keysym, uint16_t modifiers) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    bool refused = false;
    if (xcb_connection_has_error(connection) == 0) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection);
        std::unique_ptr<xcb_keycode_t, XcbFree<xcb_keycode_t>> codes(
            xcb_key_symbols_get_keycode(symbols, keysym));
        xcb_key_symbols_free(symbols);
        if (codes) {
            const XcbReply<xcb_generic_error_t> error(xcb_request_check(
                connection, xcb_grab_key_checked(connection, 1, root, modifiers, codes.get()[0],
                                                 XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)));
            refused = bool(error);
        }
    }
    xcb_disconnect(connection);
    return refused;
}

/// The engine with the X11 hotkey center in place of the simulated one; keys come from
/// xdotool, through the X server like a keyboard's.
class GlobalHotkeySystemTest : public ScriptTriggerEngineFixture {
protected:
    GlobalHotkeySystemTest() {
        platform.hotkeys = hotkeys.get();
        engine = makeEngine({recorder}, makeTriggerProviders({platform, dispatcher, *commonVariables}));
    }

    void TearDown() override {
        ScriptTriggerEngineFixture::TearDown();
        engine.reset(); // its provider's grabs go back before the center does
    }

    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            GTEST_SKIP() << "no X display";
        }
    }

    static AutomationRule hotkeyRule(const QString& hotkey) {
        AutomationRule rule = ruleOf({nodeOf(RuleNodeKind::action, {instanceOf(kStepKey)})}, hotkey);
        rule.ruleData.instances = {instanceOf(HotkeyTriggerProvider::key(),
                                              {{QStringLiteral("key"), RuleComponentValue::string(hotkey)}})};
        return rule;
    }

    /// Hands the rules to the runtime and waits until it has armed (or failed to arm) them.
    void arm(const std::vector<AutomationRule>& rules) {
        TaskProbe<bool> probe(engine->runtime().apply(RuleHandOver::wholeList(sharedRules(rules))));
        ASSERT_TRUE(detail::spinUntil(
            [&] {
                clock.advance(1ms);
                return probe.done();
            },
            10000ms));
    }

    static void press(const QString& keys) {
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("key"), keys});
        ASSERT_TRUE(xdotool.waitForFinished(10000));
        ASSERT_EQ(xdotool.exitCode(), 0) << xdotool.readAllStandardError().toStdString();
    }

    RuleRuntimeStatus statusOf(const AutomationRule& rule) {
        return engine->runtime().statuses().value(rule.id);
    }

    std::unique_ptr<X11HotkeyCenter> hotkeys = std::make_unique<X11HotkeyCenter>();
};

TEST_F(GlobalHotkeySystemTest, APressedHotkeyRunsItsRuleOnce) {
    const AutomationRule rule = hotkeyRule(kSuperAltH);
    arm({rule});
    ASSERT_TRUE(statusOf(rule).isListening) << statusOf(rule).lastErrorCode.value_or(QString()).toStdString();
    press(QStringLiteral("super+alt+h"));
    const auto runs = runsAfter(1);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].ruleID, rule.id);
    EXPECT_EQ(runs[0].event.diagnosticDetails.at(QStringLiteral("hotkeySource")),
              RuleLoggerLoggedValue::string(QStringLiteral("carbonRegistration")));
    // Alt+H alone is not the hotkey.
    press(QStringLiteral("alt+h"));
    EXPECT_TRUE(runsAfter(0).empty());
}

TEST_F(GlobalHotkeySystemTest, AHotkeyFollowsItsKeyToAnotherKeyCode) {
    const AutomationRule rule = hotkeyRule(kSuperAltH);
    arm({rule});
    ASSERT_TRUE(statusOf(rule).isListening);
    const auto xmodmap = [](const QString& script) {
        QProcess shell;
        shell.start(QStringLiteral("sh"), {QStringLiteral("-c"), script});
        EXPECT_TRUE(shell.waitForFinished(10000));
        EXPECT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
        return QString::fromUtf8(shell.readAllStandardOutput()).trimmed();
    };
    // H moves to the last key code without symbols; xdotool then presses that one.
    const QString original = xmodmap(QStringLiteral("xmodmap -pke | awk '$4 == \"h\" {print $2; exit}'"));
    const QString spare =
        xmodmap(QStringLiteral("xmodmap -pke | awk 'NF == 3 {code = $2} END {print code}'"));
    ASSERT_FALSE(original.isEmpty());
    ASSERT_FALSE(spare.isEmpty());
    xmodmap(QStringLiteral("xmodmap -e 'keycode %1 =' -e 'keycode %2 = h H'").arg(original, spare));
    EXPECT_TRUE(runsAfter(0).empty());
    press(QStringLiteral("super+alt+h"));
    EXPECT_EQ(runsAfter(1).size(), 1u);
    xmodmap(QStringLiteral("xmodmap -e 'keycode %1 =' -e 'keycode %2 = h H'").arg(spare, original));
}

TEST_F(GlobalHotkeySystemTest, AHeldHotkeyFiresOnceAndAHeldReservedOneWithEveryRepeat) {
    const AutomationRule ordinary = hotkeyRule(kSuperAltH);
    const AutomationRule reserved = hotkeyRule(kSuperTab);
    arm({ordinary, reserved});
    ASSERT_TRUE(statusOf(ordinary).isListening);
    ASSERT_TRUE(statusOf(reserved).isListening);
    // The server repeats a key held through XTest like a keyboard's (after 660 ms, 25 a second).
    const auto hold = [](const QString& keys) {
        QProcess xdotool;
        xdotool.start(QStringLiteral("sh"),
                      {QStringLiteral("-c"),
                       QStringLiteral("xdotool keydown %1 && sleep 1.2 && xdotool keyup %1").arg(keys)});
        ASSERT_TRUE(xdotool.waitForFinished(10000));
    };
    hold(QStringLiteral("super+alt+h"));
    const auto once = runsAfter(1);
    ASSERT_EQ(once.size(), 1u);
    EXPECT_EQ(once[0].ruleID, ordinary.id);
    hold(QStringLiteral("super+Tab"));
    const auto repeated = runsAfter(3);
    EXPECT_GE(repeated.size(), 3u);
    for (const auto& run : repeated) {
        EXPECT_EQ(run.ruleID, reserved.id);
    }
}

TEST_F(GlobalHotkeySystemTest, ACombinationAnotherClientHoldsIsNeverArmed) {
    OtherClientGrab other;
    ASSERT_TRUE(other.isHeld());
    const AutomationRule rule = hotkeyRule(kCtrlAltK);
    arm({rule});
    EXPECT_FALSE(statusOf(rule).isListening);
    EXPECT_EQ(statusOf(rule).lastErrorCode, QStringLiteral("hotkey_registration_failed"));
    EXPECT_TRUE(hotkeys->heldCombinations().isEmpty());
}

TEST_F(GlobalHotkeySystemTest, AHeldCombinationLeavesTheOtherHotkeysArmed) {
    OtherClientGrab other;
    ASSERT_TRUE(other.isHeld());
    const AutomationRule h = hotkeyRule(kSuperAltH);
    const AutomationRule k = hotkeyRule(kCtrlAltK);
    const AutomationRule j = hotkeyRule(QStringLiteral("keycode:38;modifiers:command,option;display:J"));
    arm({h, k, j});
    EXPECT_TRUE(statusOf(h).isListening);
    EXPECT_TRUE(statusOf(j).isListening);
    EXPECT_FALSE(statusOf(k).isListening);
    EXPECT_EQ(statusOf(k).lastErrorCode, QStringLiteral("hotkey_registration_failed"));
    EXPECT_EQ(hotkeys->heldCombinations().size(), 2);
    detail::spinUntil([&] { return store.triggerFailure(k.id).has_value(); }, 2000ms);
    EXPECT_EQ(store.triggerFailures().keys(), QList<UuidKey>{k.id}) << "only the refused rule is marked";
    press(QStringLiteral("super+alt+j"));
    const auto runs = runsAfter(1);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].ruleID, j.id);
}

TEST_F(GlobalHotkeySystemTest, ADesktopKeyTheWindowManagerHoldsIsRefusedAndTheInterfaceIsTold) {
    // openbox's default keys take Super+F1 to F4 for its desktops.
    ASSERT_TRUE(isHeldByAnotherClient(0xffc0 /* F3 */, XCB_MOD_MASK_4)) << "openbox holds Super+F3";
    const AutomationRule rule = hotkeyRule(QStringLiteral("keycode:99;modifiers:command;display:F3"));
    arm({rule});
    EXPECT_FALSE(statusOf(rule).isListening);
    EXPECT_EQ(statusOf(rule).lastErrorCode, QStringLiteral("hotkey_registration_failed"));
    EXPECT_TRUE(hotkeys->heldCombinations().isEmpty());
    detail::spinUntil([&] { return store.triggerFailure(rule.id).has_value(); }, 2000ms);
    const std::optional<RuleTriggerArmingFailure> shown = store.triggerFailure(rule.id);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->code, QStringLiteral("hotkey_registration_failed"));
    EXPECT_EQ(shown->message, QStringLiteral("The global hotkey could not be registered."));
}

TEST_F(GlobalHotkeySystemTest, CombinationsAskedForTogetherAreEachAnsweredOnTheirOwn) {
    OtherClientGrab other;
    ASSERT_TRUE(other.isHeld());
    const auto combination = [](const QString& text) {
        const RuleHotkey hotkey = *RuleHotkey::fromText(text, true);
        return HotkeyCombination{quint16(hotkey.keyCode), quint8(hotkey.modifiers.rawValue())};
    };
    const HotkeyCombination superAltH = combination(kSuperAltH);
    const HotkeyCombination ctrlAltK = combination(kCtrlAltK);
    const HotkeyCombination superAltJ =
        combination(QStringLiteral("keycode:38;modifiers:command,option;display:J"));
    int pressesOfJ = 0;
    // Asked for one after another without waiting: the center sends them together.
    TaskProbe<HotkeyRegistration> h(hotkeys->registerHotkey(superAltH, HotkeyRepeat::once, [] {}));
    TaskProbe<HotkeyRegistration> k(hotkeys->registerHotkey(ctrlAltK, HotkeyRepeat::once, [] {}));
    TaskProbe<HotkeyRegistration> j(
        hotkeys->registerHotkey(superAltJ, HotkeyRepeat::once, [&pressesOfJ] { ++pressesOfJ; }));
    ASSERT_TRUE(detail::spinUntil([&] { return h.done() && k.done() && j.done(); }, 10000ms));
    EXPECT_TRUE(h.value().isActive());
    EXPECT_FALSE(k.value().isActive());
    EXPECT_TRUE(j.value().isActive());
    EXPECT_EQ(hotkeys->heldCombinations().size(), 2);
    EXPECT_FALSE(hotkeys->heldCombinations().contains(ctrlAltK));
    press(QStringLiteral("super+alt+j"));
    EXPECT_TRUE(detail::spinUntil([&] { return pressesOfJ == 1; }, 5000ms));
}

TEST_F(GlobalHotkeySystemTest, SuperTabArmsBesideTheWindowManagersAltTab) {
    const AutomationRule rule = hotkeyRule(kSuperTab);
    arm({rule});
    ASSERT_TRUE(statusOf(rule).isListening) << statusOf(rule).lastErrorCode.value_or(QString()).toStdString();
    press(QStringLiteral("super+Tab"));
    const auto runs = runsAfter(1);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].event.diagnosticDetails.at(QStringLiteral("systemShortcutConsumed")),
              RuleLoggerLoggedValue::boolean(true));
}

} // namespace
} // namespace mivo::test
