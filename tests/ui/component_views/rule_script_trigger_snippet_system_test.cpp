#include "model/catalog/trigger_keys.h"
#include "platform/linux/dbus_script_command_listener.h"
#include "triggers/script_trigger_engine_fixture.h"
#include "ui/component_views/rule_script_trigger_snippet.h"

#include <QDBusConnection>
#include <QProcess>

namespace mivo::test {
namespace {

/// The snippets the trigger card shows, run as another program would run them, against the
/// real listener on the test's private session bus and the built program.
class ScriptTriggerSnippetSystemTest : public ScriptTriggerEngineFixture {
protected:
    void SetUp() override {
        if (!QDBusConnection::sessionBus().isConnected()) {
            GTEST_SKIP() << "no session bus";
        }
        listener.setCommandHandler(scriptCommandHandler(dispatcher));
        listener.attachBus(QDBusConnection::sessionBus());
        ASSERT_EQ(runTask(listener.claimName()), ScriptCommandListener::NameClaim::obtained);
    }

    static AutomationRule ruleWithTrigger(const QString& title, const QString& triggerKey) {
        AutomationRule rule = shellRule(title);
        rule.ruleData.instances = {instanceOf(RuleComponentKey(triggerKey))};
        return rule;
    }

    /// Runs `program` with `arguments` while the engine's loop answers it; its exit code.
    int run(const QString& program, const QStringList& arguments, QString* errors) {
        QProcess process;
        process.start(program, arguments);
        EXPECT_TRUE(process.waitForStarted(5000));
        EXPECT_TRUE(detail::spinUntil(
            [&] {
                clock.advance(1ms);
                return process.state() == QProcess::NotRunning;
            },
            20000ms));
        *errors = QString::fromUtf8(process.readAllStandardError());
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    DBusScriptCommandListener listener{clock};
};

TEST_F(ScriptTriggerSnippetSystemTest, ShellAndPythonSnippetsStartTheNamedRuleOnce) {
    const AutomationRule shell = ruleWithTrigger(QStringLiteral("Shell"), TriggerKeys::scriptShell);
    const AutomationRule python = ruleWithTrigger(QStringLiteral("Python"), TriggerKeys::scriptPython);
    const AutomationRule other = ruleWithTrigger(QStringLiteral("Other"), TriggerKeys::scriptShell);
    arm({shell, python, other});
    const QString program = QStringLiteral(MIVO_BINARY);
    struct Case {
        const char* name;
        QString interpreter;
        QString key;
        QUuid rule;
    };
    for (const Case& c :
         {Case{"shell", QStringLiteral("/bin/sh"), TriggerKeys::scriptShell, shell.id},
          Case{"python", QStringLiteral("/usr/bin/python3"), TriggerKeys::scriptPython, python.id}}) {
        SCOPED_TRACE(c.name);
        const std::optional<QString> snippet = scriptTriggerSnippet(c.key, c.rule, program);
        ASSERT_TRUE(snippet);
        QString errors;
        ASSERT_EQ(run(c.interpreter, {QStringLiteral("-c"), *snippet}, &errors), 0) << errors.toStdString();
        const auto runs = runsAfter(1);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].ruleID, c.rule);
    }
}

} // namespace
} // namespace mivo::test
