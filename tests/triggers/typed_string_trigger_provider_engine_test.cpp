#include "engine/common_variables/focused_window_monitor.h"
#include "engine/common_variables/workspace_application_monitor.h"
#include "engine/triggers/rule_trigger_reconcile_failure.h"
#include "engine/triggers/typed_string_test_keys.h"
#include "platform/sim/simulated_platform.h"
#include "triggers/script_trigger_engine_fixture.h"
#include "triggers/trigger_test_support.h"
#include "triggers/typed_string_trigger_provider.h"

#include <gtest/gtest.h>

namespace mivo::test {
namespace {

using Support = TypedStringTriggerSupport;
using enum TypedStringMatchCase;

class TypedStringTriggerProviderTest : public ::testing::Test {
protected:
    std::optional<RuleTriggerReconcileFailure> failedUpdate(RuleTriggerSubscriptionKeySet keys) {
        try {
            runTask(provider.update(std::move(keys)));
        } catch (const RuleTriggerReconcileFailure& failure) {
            return failure;
        }
        return std::nullopt;
    }

    void expectIdle() const {
        EXPECT_TRUE(provider.activeSubscriptions().isEmpty());
        EXPECT_TRUE(provider.subscriptionsByKey().empty());
        EXPECT_FALSE(provider.monitor().isMonitoring());
        EXPECT_FALSE(sim.keyboardMonitor.isRunning());
    }

    std::vector<RuleTriggerEvent> events() { return takeEvents(*provider.eventStream()); }

    SimulatedPlatform sim;
    FocusedWindowHistoryStore history;
    WorkspaceApplicationMonitor applications{sim.workspace};
    FocusedWindowMonitor focus{&sim.windowSystem, &sim.workspace, applications, history};
    TypedStringTriggerProvider provider{&sim.keyboardMonitor, &sim.input, focus, {}, sim.clock};
};

TEST_F(TypedStringTriggerProviderTest, AnUndecodableKeyFailsAloneAndTheOthersAreServed) {
    const RuleTriggerSubscriptionKey abc = typedStringKey(QStringLiteral("abc"), exact);
    const RuleTriggerSubscriptionKey bad{Support::componentKey(),
                                         QStringLiteral("target:YWJj&match-case:Exact")};
    const auto failure = failedUpdate({abc, bad});
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code(), QStringLiteral("typed_string_subscription_invalid"));
    EXPECT_EQ(failure->message(), QStringLiteral("The typed string trigger configuration is invalid."));
    EXPECT_EQ(failure->componentKey(), Support::componentKey());
    EXPECT_EQ(failure->subscriptionKeys(), RuleTriggerSubscriptionKeySet{bad});
    EXPECT_EQ(provider.activeSubscriptions(), RuleTriggerSubscriptionKeySet{abc});
    sim.keyboardMonitor.type(QStringLiteral("abc"));
    const auto typed = events();
    ASSERT_EQ(typed.size(), 1u);
    EXPECT_EQ(typed[0].subscriptionKey, abc);

    // Alone, it leaves nothing watching the keyboard.
    ASSERT_TRUE(failedUpdate({bad}));
    expectIdle();
}

TEST_F(TypedStringTriggerProviderTest, ARefusedKeyboardWatchFailsTheUpdate) {
    sim.keyboardMonitor.setStartRefused(true);
    const auto failure = failedUpdate({typedStringKey(QStringLiteral("abc"), exact)});
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code(), QStringLiteral("typed_string_monitor_start_failed"));
    EXPECT_EQ(failure->message(), QStringLiteral("The typed string keyboard monitor could not be started."));
    expectIdle();
}

TEST_F(TypedStringTriggerProviderTest, EachMatchOfATriggerYieldsItsOwnEvent) {
    const RuleTriggerSubscriptionKey exactKey = typedStringKey(QStringLiteral("Hi"), exact);
    const RuleTriggerSubscriptionKey ignoreKey = typedStringKey(QStringLiteral("Hi"), ignore);
    runTask(provider.update({exactKey, ignoreKey}));
    provider.emitInputEvent(
        Support::Trigger{{{exactKey, QStringLiteral("Hi")}, {ignoreKey, QStringLiteral("Hi")}},
                         QStringLiteral("xHi"),
                         QString()});
    const auto yielded = events();
    ASSERT_EQ(yielded.size(), 2u);
    EXPECT_EQ(yielded[0].subscriptionKey, exactKey);
    EXPECT_EQ(yielded[1].subscriptionKey, ignoreKey);
    for (const RuleTriggerEvent& event : yielded) {
        EXPECT_EQ(event.payload.values,
                  (RuleComponentValue::Dictionary{{QStringLiteral("trigger.input.text-typed.typedString"),
                                                   RuleComponentValue::string(QStringLiteral("xHi"))},
                                                  {QStringLiteral("trigger.input.text-typed.matchedString"),
                                                   RuleComponentValue::string(QStringLiteral("Hi"))}}));
        EXPECT_TRUE(event.diagnosticDetails.contains(QStringLiteral("event")));
    }
    for (const Support::InputEvent& quiet :
         {Support::InputEvent{Support::Append{QStringLiteral("a")}},
          Support::InputEvent{Support::DeleteBackward{}}, Support::InputEvent{Support::Clear{}}}) {
        provider.emitInputEvent(quiet);
    }
    EXPECT_TRUE(events().empty());
}

TEST_F(TypedStringTriggerProviderTest, TheWatchFollowsTheKeySet) {
    runTask(provider.update({typedStringKey(QStringLiteral("abc"), exact)}));
    EXPECT_EQ(sim.keyboardMonitor.startCount(), 1);
    sim.keyboardMonitor.type(QStringLiteral("xyab"));
    // A changed set retunes the running watch.
    runTask(provider.update(
        {typedStringKey(QStringLiteral("abcd"), exact), typedStringKey(QStringLiteral("b"), exact)}));
    EXPECT_EQ(sim.keyboardMonitor.startCount(), 1);
    EXPECT_EQ(provider.monitor().maximumTargetLength(), 4);
    sim.keyboardMonitor.type(QStringLiteral("cd"));
    const auto yielded = events();
    ASSERT_EQ(yielded.size(), 1u);
    EXPECT_EQ(yielded[0].subscriptionKey, typedStringKey(QStringLiteral("abcd"), exact));
    EXPECT_EQ(yielded[0].payload.values.at(QStringLiteral("trigger.input.text-typed.typedString")),
              RuleComponentValue::string(QStringLiteral("abcd")));

    sim.keyboardMonitor.type(QStringLiteral("ab"));
    runTask(provider.update({}));
    expectIdle();
    EXPECT_EQ(provider.monitor().recentTypedBuffer(), QString());

    runTask(provider.update({typedStringKey(QStringLiteral("abc"), exact)}));
    runTask(provider.shutdown());
    EXPECT_FALSE(sim.keyboardMonitor.isRunning());
    EXPECT_TRUE(provider.eventStream()->isFinished());
}

/// The application's providers: a typed-string rule runs when its target is typed.
class TypedStringTriggerRuntimeTest : public ScriptTriggerEngineFixture {
protected:
    static AutomationRule typedStringRule(const QString& target) {
        AutomationRule rule = ruleOf({nodeOf(RuleNodeKind::action, {instanceOf(kStepKey)})}, target);
        rule.ruleData.instances = {instanceOf(
            Support::componentKey(),
            {{QStringLiteral("strings"), RuleComponentValue::string(target)},
             {QStringLiteral("matchCase"), RuleComponentValue::string(QStringLiteral("ignore"))}})};
        return rule;
    }
};

TEST_F(TypedStringTriggerRuntimeTest, TypingATargetRunsItsRule) {
    const AutomationRule rule = typedStringRule(QStringLiteral(" abc\n"));
    arm({rule});
    ASSERT_TRUE(engine->runtime().statuses().value(rule.id).isListening);
    sim.keyboardMonitor.type(QStringLiteral("xAbC"));
    const auto runs = runsAfter(1);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].ruleID, rule.id);
    EXPECT_EQ(runs[0].event.payload.values.at(QStringLiteral("trigger.input.text-typed.typedString")),
              RuleComponentValue::string(QStringLiteral("AbC")));
    EXPECT_EQ(runs[0].event.payload.values.at(QStringLiteral("trigger.input.text-typed.matchedString")),
              RuleComponentValue::string(QStringLiteral("abc")));
    EXPECT_EQ(sim.input.pressedKeys().size(), 3);
}

} // namespace
} // namespace mivo::test
