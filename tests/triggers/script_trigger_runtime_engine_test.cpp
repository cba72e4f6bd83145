#include "triggers/script_trigger_engine_fixture.h"

namespace mivo::test {
namespace {

using namespace Qt::StringLiterals;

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

/// The application's handler: each command judged against the runtime and the marks before it
/// is dispatched.
class ScriptCommandOutcomeTest : public ScriptTriggerEngineFixture {
protected:
    void SetUp() override {
        sim.scriptCommands.setCommandHandler(
            scriptCommandHandler(dispatcher, [this](const ScriptCommand& command) {
                return judged(scriptCommandOutcome(engine->runtime(), store, command));
            }));
    }

    static QCoro::Task<ScriptCommandOutcome> judged(ScriptCommandOutcome outcome) { co_return outcome; }

    static QString idOf(const AutomationRule& rule) { return rule.id.toString(QUuid::WithoutBraces); }

    AutomationRule listening = shellRule(QStringLiteral("Listening"));
    AutomationRule disabled = shellRule(QStringLiteral("Disabled"), false);
    AutomationRule marked = incompleteShellRule(QStringLiteral("Marked"));
    AutomationRule incomplete = incompleteShellRule(QStringLiteral("Incomplete"));

    static AutomationRule incompleteShellRule(const QString& title) {
        AutomationRule rule = shellRule(title);
        rule.ruleData.children.front().instances.push_back(
            instanceOf(RuleComponentKey(QStringLiteral("action.none"))));
        return rule;
    }
};

TEST_F(ScriptCommandOutcomeTest, TheCallerLearnsWhetherTheRuleStartedOrWhyNot) {
    arm({listening, disabled, marked, incomplete});
    store.setTriggerFailures(
        {{marked.id,
          RuleTriggerArmingFailure{QStringLiteral("trigger.script.shell"), QStringLiteral("provider_failed"),
                                   QStringLiteral("The notification service is not running")}}});
    const QString unknown = QStringLiteral("0B1F2C3D-4E5F-4061-8172-93A4B5C6D7E8");
    using Status = ScriptCommandOutcome::Status;
    const struct {
        const char* kind;
        QString parameter;
        ScriptCommandOutcome outcome;
        bool runs;
    } cases[] = {
        {"shell", idOf(listening), {}, true},
        {"shell", QStringLiteral("any text"), {}, true},
        {"shell",
         unknown.toLower(),
         {Status::noSuchRule, u"No rule has the id "_s + unknown + u"."_s},
         false},
        {"shell",
         idOf(disabled),
         {Status::notStarted, u"The rule \u201cDisabled\u201d is disabled."_s},
         false},
        {"python",
         idOf(listening),
         {Status::notStarted, u"The rule \u201cListening\u201d has no Python Script trigger."_s},
         false},
        {"python",
         QStringLiteral("any text"),
         {Status::notStarted, u"No rule listens through a Python Script trigger."_s},
         false},
        {"shell",
         idOf(marked),
         {Status::notStarted,
          u"The rule \u201cMarked\u201d won\u2019t run: The notification service is not running."_s},
         false},
        {"shell",
         idOf(incomplete),
         {Status::notStarted,
          u"The rule \u201cIncomplete\u201d won\u2019t run until its incomplete items are fixed."_s},
         false},
    };
    for (const auto& c : cases) {
        const std::string asked = std::string(c.kind) + " " + c.parameter.toStdString();
        const qsizetype answered = sim.scriptCommands.outcomes().size();
        ASSERT_FALSE(sim.scriptCommands.send(QString::fromLatin1(c.kind), c.parameter)) << asked;
        ASSERT_TRUE(spin([&] { return sim.scriptCommands.outcomes().size() > answered; })) << asked;
        EXPECT_EQ(sim.scriptCommands.outcomes().constLast(), c.outcome)
            << asked << ": " << sim.scriptCommands.outcomes().constLast().sentence.toStdString();
        EXPECT_EQ(runsAfter(c.runs ? 1 : 0).size(), c.runs ? 1u : 0u) << asked;
    }
}

} // namespace
} // namespace mivo::test
