#include "model/catalog/trigger_keys.h"
#include "platform/sim/simulated_clock.h"
#include "platform/sim/simulated_script_command_listener.h"
#include "triggers/apple_script_trigger_provider.h"
#include "triggers/script_commands.h"
#include "triggers/trigger_test_support.h"

#include <gtest/gtest.h>

namespace mivo::test {
namespace {

const QString kAppleScript = TriggerKeys::scriptAppleScript;
const QString kShell = TriggerKeys::scriptShell;

class AppleScriptTriggerTest : public ::testing::Test {
protected:
    static AppleScriptTriggerInvocation invocation(const QString& key, const QString& parameter,
                                                   RuleComponentValue::Dictionary payload = {}) {
        return AppleScriptTriggerInvocation{RuleComponentKey(key), parameter, std::move(payload),
                                            std::nullopt};
    }
    std::shared_ptr<AppleScriptTriggerProvider> make(const QString& key) {
        return AppleScriptTriggerProvider::make(RuleComponentKey(key), dispatcher, clock);
    }
    static QStringList parametersOf(const std::vector<RuleTriggerEvent>& events) {
        QStringList parameters;
        for (const auto& event : events) {
            parameters.append(
                *event.payload.values.at(event.componentKey.rawValue() + QStringLiteral(".parameter"))
                     .asString());
        }
        return parameters;
    }

    SimulatedClock clock;
    std::shared_ptr<AppleScriptTriggerDispatcher> dispatcher =
        std::make_shared<AppleScriptTriggerDispatcher>();
};

TEST_F(AppleScriptTriggerTest, TheNewest64HeldBeforeRegistrationReachTheProviderInOrder) {
    QStringList expected;
    for (int i = 0; i < 65; ++i) {
        dispatcher->dispatch(invocation(kAppleScript, QString::number(i)));
        if (i > 0) {
            expected.append(QString::number(i));
        }
    }
    auto provider = make(kAppleScript);
    EXPECT_EQ(provider->pendingTriggers().size(), 64u);
    EXPECT_TRUE(dispatcher->pendingTriggers().empty());

    runTask(provider->update({keyOf(kAppleScript)}));
    EXPECT_EQ(parametersOf(takeEvents(*provider->eventStream())), expected);
}

TEST_F(AppleScriptTriggerTest, TheFirstUpdateDeliversOrDiscardsWhatCameBeforeIt) {
    for (const bool firstSetHasKeys : {true, false}) {
        auto provider = make(kShell);
        dispatcher->dispatch(invocation(kShell, QStringLiteral("early")));
        EXPECT_EQ(provider->pendingTriggers().size(), 1u);

        runTask(provider->update(firstSetHasKeys ? RuleTriggerSubscriptionKeySet{keyOf(kShell)}
                                                 : RuleTriggerSubscriptionKeySet{}));
        EXPECT_TRUE(provider->pendingTriggers().empty());
        EXPECT_EQ(parametersOf(takeEvents(*provider->eventStream())),
                  firstSetHasKeys ? QStringList{QStringLiteral("early")} : QStringList{});

        // Later, with no rule listening, a command is dropped, not held.
        runTask(provider->update({}));
        dispatcher->dispatch(invocation(kShell, QStringLiteral("late")));
        EXPECT_TRUE(provider->pendingTriggers().empty());
        runTask(provider->update({keyOf(kShell)}));
        EXPECT_EQ(provider->eventStream()->pendingCount(), 0u);
        runTask(provider->shutdown());
    }
}

TEST_F(AppleScriptTriggerTest, ThePayloadNeverReplacesTheParameter) {
    auto provider = make(kShell);
    runTask(provider->update({keyOf(kShell, QStringLiteral("a")), keyOf(kShell, QStringLiteral("b"))}));
    const RuleComponentValue::Dictionary payload{
        {QStringLiteral("parameter"), RuleComponentValue::string(QStringLiteral("from payload"))},
        {kShell + QStringLiteral(".payload"), RuleComponentValue::string(QStringLiteral("prefixed"))},
        {QStringLiteral("count"), RuleComponentValue::integer(2)},
    };
    AppleScriptTriggerInvocation call = invocation(kShell, QStringLiteral("ID"), payload);
    call.callerProcessID = 4242;
    dispatcher->dispatch(call);

    const auto events = takeEvents(*provider->eventStream());
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].timestamp, events[1].timestamp);
    for (const auto& event : events) {
        EXPECT_EQ(
            event.payload.values,
            (RuleComponentValue::Dictionary{
                {kShell + QStringLiteral(".parameter"), RuleComponentValue::string(QStringLiteral("ID"))},
                {kShell + QStringLiteral(".payload"), RuleComponentValue::dictionary(payload)},
                {kShell + QStringLiteral(".count"), RuleComponentValue::integer(2)},
            }));
        EXPECT_EQ(event.diagnosticDetails.at(QStringLiteral("caller")),
                  RuleLoggerLoggedValue::object(
                      {{QStringLiteral("processID"), RuleLoggerLoggedValue::integer(4242)}}));
        EXPECT_TRUE(event.diagnosticDetails.contains(QStringLiteral("event")));
    }
}

TEST_F(AppleScriptTriggerTest, AnOldProviderLeavingDoesNotRemoveTheNewOne) {
    auto old = make(kShell);
    auto current = make(kShell);
    runTask(current->update({keyOf(kShell)}));
    dispatcher->unregisterProvider(*old);
    runTask(old->shutdown());

    dispatcher->dispatch(invocation(kShell, QStringLiteral("to the new one")));
    EXPECT_EQ(parametersOf(takeEvents(*current->eventStream())),
              QStringList{QStringLiteral("to the new one")});
    EXPECT_TRUE(dispatcher->pendingTriggers().empty());
}

TEST_F(AppleScriptTriggerTest, AfterShutdownCommandsAreHeldAtTheDispatcher) {
    auto provider = make(kShell);
    runTask(provider->update({keyOf(kShell)}));
    runTask(provider->shutdown());

    dispatcher->dispatch(invocation(kShell, QStringLiteral("held")));
    ASSERT_EQ(dispatcher->pendingTriggers().size(), 1u);
    auto stream = provider->eventStream();
    EXPECT_TRUE(stream->isFinished());
    EXPECT_FALSE(runTask(stream->next()).has_value());

    // A provider shut down before it registers is never registered.
    auto late = std::make_shared<AppleScriptTriggerProvider>(RuleComponentKey(kShell), dispatcher, clock);
    runTask(late->shutdown());
    dispatcher->registerProvider(late);
    EXPECT_EQ(dispatcher->pendingTriggers().size(), 1u);
}

TEST_F(AppleScriptTriggerTest, ListenerCommandsAreDispatchedOnALaterTurnInOrder) {
    auto provider = make(kShell);
    runTask(provider->update({keyOf(kShell)}));
    SimulatedScriptCommandListener listener;
    listener.setCommandHandler(scriptCommandHandler(dispatcher));

    EXPECT_FALSE(
        listener.send(QStringLiteral("shell"), QStringLiteral("1"), QStringLiteral("{\"n\": 3.0}"), 77));
    EXPECT_FALSE(listener.send(QStringLiteral("shell"), QStringLiteral("2")));
    EXPECT_TRUE(listener.send(QStringLiteral("shell"), QStringLiteral("3"), QStringLiteral("{")));
    EXPECT_EQ(provider->eventStream()->pendingCount(), 0u); // the caller never waits for routing

    ASSERT_TRUE(detail::spinUntil([&] { return provider->eventStream()->pendingCount() == 2; }, 5000ms));
    const auto events = takeEvents(*provider->eventStream());
    EXPECT_EQ(parametersOf(events), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_EQ(events[0].payload.values.at(kShell + QStringLiteral(".n")), RuleComponentValue::integer(3));
}

} // namespace
} // namespace mivo::test
