#include "model/catalog/trigger_keys.h"
#include "triggers/global_hotkey_trigger_provider.h"
#include "triggers/script_trigger_engine_fixture.h"

namespace mivo::test {
namespace {

const QString kCtrlAltK = QStringLiteral("keycode:40;modifiers:control,option;display:K");
const QString kCtrlAltJ = QStringLiteral("keycode:38;modifiers:control,option;display:J");
const QString kCtrlAltH = QStringLiteral("keycode:4;modifiers:control,option;display:H");
const HotkeyCombination kCtrlAltKPress{40, KeyModifier::control | KeyModifier::option};
const HotkeyCombination kCtrlAltJPress{38, KeyModifier::control | KeyModifier::option};
const HotkeyCombination kCtrlAltHPress{4, KeyModifier::control | KeyModifier::option};
const RuleTriggerArmingFailure kRefused{HotkeyTriggerProvider::key().rawValue(),
                                        QStringLiteral("hotkey_registration_failed"),
                                        QStringLiteral("The global hotkey could not be registered.")};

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
    EXPECT_EQ(shownFailure(rule), kRefused);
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

TEST_F(GlobalHotkeyArmingTest, ARefusalIsShownAsSoonAsTheDesktopAnswers) {
    const AutomationRule rule = hotkeyRule(kCtrlAltK);
    sim.hotkeys.holdForOtherClient(kCtrlAltKPress);
    int armings = 0;
    QObject::connect(&store, &RuleExecutionStatusStore::triggersArmed, [&] { ++armings; });
    // The clock stands still: an arming that waited for a retry would not end.
    const bool armed = runTask(engine->runtime().apply(RuleHandOver::wholeList(sharedRules({rule}))), 5000ms);
    EXPECT_TRUE(armed);
    EXPECT_EQ(shownFailure(rule), kRefused);
    EXPECT_FALSE(engine->runtime().statuses().value(rule.id).isListening);
    EXPECT_EQ(armings, 1) << "the editor learns that the arming has answered";

    // Every arming is announced, also one whose failures stay as they were.
    AutomationRule retitled = rule;
    retitled.title = QStringLiteral("again");
    EXPECT_TRUE(runTask(engine->runtime().apply(RuleHandOver::wholeList(sharedRules({retitled}))), 5000ms));
    EXPECT_EQ(shownFailure(rule), kRefused);
    EXPECT_EQ(armings, 2);
}

TEST_F(GlobalHotkeyArmingTest, ARefusedHotkeyKeepsOnlyItsOwnRuleFromBeingArmed) {
    const AutomationRule k = hotkeyRule(kCtrlAltK);
    const AutomationRule j = hotkeyRule(kCtrlAltJ);
    const AutomationRule h = hotkeyRule(kCtrlAltH);
    sim.hotkeys.holdForOtherClient(kCtrlAltJPress);
    arm({k, j, h});
    const auto statuses = engine->runtime().statuses();
    EXPECT_TRUE(statuses.value(k.id).isListening);
    EXPECT_TRUE(statuses.value(h.id).isListening);
    EXPECT_FALSE(statuses.value(j.id).isListening);
    EXPECT_EQ(statuses.value(j.id).lastErrorCode, QStringLiteral("hotkey_registration_failed"));
    EXPECT_EQ(statuses.value(k.id).lastErrorCode, std::nullopt);
    EXPECT_EQ(shownFailure(j), kRefused);
    EXPECT_EQ(store.triggerFailures().size(), 1) << "only the refused rule is marked";

    // The granted hotkeys stay held and start their rules.
    sim.hotkeys.press(kCtrlAltKPress);
    sim.hotkeys.press(kCtrlAltHPress);
    sim.hotkeys.press(kCtrlAltJPress);
    const auto runs = runsAfter(2);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(QSet<QUuid>({runs[0].ruleID, runs[1].ruleID}), QSet<QUuid>({k.id, h.id}));

    // A later arming asks for the refused one again.
    sim.hotkeys.releaseForOtherClient(kCtrlAltJPress);
    arm({k, j, h});
    EXPECT_TRUE(engine->runtime().statuses().value(j.id).isListening);
    EXPECT_EQ(shownFailure(j), std::nullopt);
    sim.hotkeys.press(kCtrlAltJPress);
    EXPECT_EQ(ruleIDsOf(runsAfter(1)), QList<QUuid>{j.id});
}

TEST_F(GlobalHotkeyArmingTest, ARuleWhoseHotkeyWasRefusedStopsListeningWhenItsOtherTriggerEnds) {
    const RuleComponentKey shellKey(TriggerKeys::scriptShell);
    AutomationRule granted = hotkeyRule(kCtrlAltK);
    granted.ruleData.instances.push_back(instanceOf(shellKey));
    AutomationRule refused = hotkeyRule(kCtrlAltJ);
    refused.ruleData.instances.push_back(instanceOf(shellKey));
    sim.hotkeys.holdForOtherClient(kCtrlAltJPress);
    arm({granted, refused});
    ASSERT_TRUE(engine->runtime().statuses().value(refused.id).isListening) << "through its shell trigger";
    ASSERT_EQ(shownFailure(refused), kRefused);
    ASSERT_EQ(shownFailure(granted), std::nullopt);

    for (const auto& provider : engine->triggerRegistry().registeredProviders()) {
        if (provider->componentKey() == shellKey) {
            provider->eventStream()->finish(); // as if it broke down
        }
    }
    ASSERT_TRUE(spin([&] { return shownFailure(granted).has_value(); }));
    EXPECT_TRUE(engine->runtime().statuses().value(granted.id).isListening) << "its hotkey is held";
    EXPECT_FALSE(engine->runtime().statuses().value(refused.id).isListening) << "its hotkey was refused";
}

} // namespace
} // namespace mivo::test
