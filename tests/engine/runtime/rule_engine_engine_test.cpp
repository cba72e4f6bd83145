#include "engine/runtime/rule_engine_fixture.h"
#include "engine/triggers/simulated_trigger_provider.h"
#include "model/catalog/trigger_keys.h"

#include <gtest/gtest.h>

namespace mivo::test {
namespace {

const char* const kLayout = TriggerKeys::systemDisplayLayoutChanged.data();
const char* const kAppearance = TriggerKeys::systemAppearanceChanged.data();

/// The assembled engine with no action handlers and one simulated provider.
class RuleEngineTest : public RuleEngineFixture {
protected:
    void SetUp() override { engine = makeEngine({}, {layout}); }

    static RuleComponentInstance trigger(const char* key) {
        return instanceOf(RuleComponentKey(QString::fromLatin1(key)));
    }
    static AutomationRule ruleOn(const char* key) {
        AutomationRule rule = ruleOf({nodeOf(RuleNodeKind::action, {instanceOf(kStepKey)})});
        rule.ruleData.instances = {trigger(key)};
        return rule;
    }

    std::shared_ptr<SimulatedTriggerProvider> layout =
        std::make_shared<SimulatedTriggerProvider>(QString::fromLatin1(kLayout), clock);
};

TEST_F(RuleEngineTest, KeysWithoutHandlerOrProviderFailWithTheirCodes) {
    const AutomationRule handled = ruleOn(kLayout);
    const AutomationRule unprovided = ruleOn(kAppearance);
    reload({handled, unprovided});

    const auto statuses = engine->runtime().statuses();
    EXPECT_FALSE(statuses[unprovided.id].isListening);
    EXPECT_EQ(statuses[unprovided.id].lastErrorCode, QStringLiteral("provider_not_registered"));
    ASSERT_TRUE(statuses[handled.id].isListening)
        << statuses[handled.id].lastErrorCode.value_or(QString()).toStdString();

    ASSERT_TRUE(layout->yield(*RuleTriggerIndex::subscriptionKey(handled.ruleData.instances[0], catalog)));
    std::optional<QUuid> run;
    ASSERT_TRUE(spin([&] {
        if (const auto snapshot = store.snapshot(handled.id)) {
            run = snapshot->executionID;
        }
        return run && !engine->runtime().executionCoordinator().activeExecution(*run);
    }));
    const auto entries = entriesOf(*run);
    ASSERT_FALSE(entries.empty());
    ASSERT_EQ(entries.back().execution.type, RuleLoggerEventType::executionFinished);
    const auto outcome = entries.back().result.finishedResult()->outcome;
    EXPECT_EQ(outcome.outcomeCase(), RuleExecutionOutcome::Case::failed);
    ASSERT_TRUE(outcome.error());
    EXPECT_EQ(outcome.error()->stableCode, QStringLiteral("action_handler_unavailable"));
}

} // namespace
} // namespace mivo::test
