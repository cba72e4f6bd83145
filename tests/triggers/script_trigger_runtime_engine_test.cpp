#include "triggers/script_trigger_engine_fixture.h"

namespace mivo::test {
namespace {

class ScriptTriggerRuntimeTest : public ScriptTriggerEngineFixture {
protected:
    void SetUp() override { sim.scriptCommands.setCommandHandler(scriptCommandHandler(dispatcher)); }

    AutomationRule first = shellRule(QStringLiteral("First"));
    AutomationRule second = shellRule(QStringLiteral("Second"));
    AutomationRule disabled = shellRule(QStringLiteral("Disabled"), false);
};

TEST_F(ScriptTriggerRuntimeTest, AParameterNamingARuleRunsOnlyThatRule) {
    arm({first, second, disabled});
    const QString named =
        QStringLiteral("  ") + first.id.toString(QUuid::WithoutBraces).toLower() + QStringLiteral("\n ");
    ASSERT_FALSE(
        sim.scriptCommands.send(QStringLiteral("shell"), named, QStringLiteral("{\"a\": 2.5}"), 321));

    const auto runs = runsAfter(1);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].ruleID, first.id);
    const auto& values = runs[0].event.payload.values;
    EXPECT_EQ(values.at(QStringLiteral("trigger.script.shell.parameter")), RuleComponentValue::string(named));
    EXPECT_EQ(values.at(QStringLiteral("trigger.script.shell.a")), RuleComponentValue::number(2.5));
    EXPECT_EQ(
        runs[0].event.diagnosticDetails.at(QStringLiteral("caller")),
        RuleLoggerLoggedValue::object({{QStringLiteral("processID"), RuleLoggerLoggedValue::integer(321)}}));
}

TEST_F(ScriptTriggerRuntimeTest, AParameterThatIsNoIdRunsEveryEnabledRule) {
    arm({first, second, disabled});
    for (const QString& parameter : {QString(), QStringLiteral("not an id")}) {
        ASSERT_FALSE(sim.scriptCommands.send(QStringLiteral("shell"), parameter));
        const auto runs = runsAfter(2);
        auto expected = ruleIDsOf({{first.id, {}}, {second.id, {}}});
        EXPECT_EQ(ruleIDsOf(runs), expected) << parameter.toStdString();
    }
}

TEST_F(ScriptTriggerRuntimeTest, NamedRulesThatDoNotListenDoNotRun) {
    arm({first, second, disabled});
    // The disabled rule by id, then a python command naming a shell rule.
    ASSERT_FALSE(
        sim.scriptCommands.send(QStringLiteral("shell"), disabled.id.toString(QUuid::WithoutBraces)));
    ASSERT_FALSE(sim.scriptCommands.send(QStringLiteral("python"), first.id.toString(QUuid::WithoutBraces)));
    const auto runs = runsAfter(0);
    for (const auto& run : runs) {
        ADD_FAILURE() << "ran "
                      << (run.ruleID == disabled.id ? "disabled"
                          : run.ruleID == first.id  ? "first"
                                                    : "other")
                      << " on " << run.event.componentKey.rawValue().toStdString();
    }
}

} // namespace
} // namespace mivo::test
