#include "triggers/global_hotkey_trigger_provider.h"
#include "triggers/script_trigger_engine_fixture.h"

namespace mivo::test {
namespace {

const QString kCtrlAltK = QStringLiteral("keycode:40;modifiers:control,option;display:K");
const HotkeyCombination kCtrlAltKPress{40, KeyModifier::control | KeyModifier::option};

/// The engine on the simulated desktop, whose hotkey center holds combinations for another
/// client as a test says.
class GlobalHotkeyArmingTest : public ScriptTriggerEngineFixture {
protected:
    static AutomationRule hotkeyRule(const QString& hotkey) {
        AutomationRule rule = ruleOf({nodeOf(RuleNodeKind::action, {instanceOf(kStepKey)})}, hotkey);
        rule.ruleData.instances = {instanceOf(HotkeyTriggerProvider::key(),
                                              {{QStringLiteral("key"), RuleComponentValue::string(hotkey)}})};
        return rule;
    }
    /// What the interface shows of the rule's trigger once the queued updates are in.
    std::optional<RuleTriggerArmingFailure> shownFailure(const AutomationRule& rule) {
        detail::spinUntil([] { return false; }, 50ms);
        return store.triggerFailure(rule.id);
    }
};

TEST_F(GlobalHotkeyArmingTest, ARefusedHotkeyReachesTheStatusStoreUntilItIsArmed) {
    const AutomationRule rule = hotkeyRule(kCtrlAltK);
    const AutomationRule shell = shellRule(QStringLiteral("shell"));
    sim.hotkeys.holdForOtherClient(kCtrlAltKPress);
    arm({rule, shell});
    EXPECT_FALSE(engine->runtime().statuses().value(rule.id).isListening);
    const RuleTriggerArmingFailure refused{HotkeyTriggerProvider::key().rawValue(),
                                           QStringLiteral("hotkey_registration_failed"),
                                           QStringLiteral("The global hotkey could not be registered.")};
    EXPECT_EQ(shownFailure(rule), refused);
    EXPECT_EQ(shownFailure(shell), std::nullopt) << "a rule of another provider is armed";
    EXPECT_EQ(store.triggerFailures().size(), 1);

    // The other client lets go: the next arming takes the combination and the failure goes.
    sim.hotkeys.releaseForOtherClient(kCtrlAltKPress);
    arm({rule, shell});
    EXPECT_TRUE(engine->runtime().statuses().value(rule.id).isListening);
    EXPECT_EQ(shownFailure(rule), std::nullopt);

    // A rule switched off no longer shows it either.
    arm({});
    sim.hotkeys.holdForOtherClient(kCtrlAltKPress);
    arm({rule});
    ASSERT_TRUE(shownFailure(rule));
    AutomationRule off = rule;
    off.isEnabled = false;
    arm({off});
    EXPECT_EQ(shownFailure(rule), std::nullopt);
}

} // namespace
} // namespace mivo::test
