#include "actions/scripts/run_apple_script_action_handler.h"
#include "engine/process/rule_action_process_runner.h"
#include "platform/sim/simulated_clock.h"
#include "platform/sim/simulated_script_host.h"
#include "shell_script_test_support.h"
#include "support/task_helpers.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace mivo {
namespace {

using namespace std::chrono_literals;
using test::textScript;
using test::typedInputs;
using V = RuleLoggerLoggedValue;
using Continuation = RuleActionOutcome::FailureContinuation;
using HostRun = SimulatedScriptHost::Run;

const QString kSucceeded = QStringLiteral("action.run-applescript.succeeded");
const QString kResult = QStringLiteral("action.run-applescript.result");

/// The handler on the simulated script host and clock.
class RunAppleScriptTest : public ::testing::Test {
protected:
    SimulatedClock clock;
    SimulatedScriptHost scripts{clock};
    RuleComponentCatalog catalog{{}, clock};
    RunAppleScriptActionHandler handler{std::make_shared<RuleActionProcessRunner>(clock, scripts)};
    QTemporaryDir dir;

    static RuleComponentValue::Dictionary configuration(RuleComponentValue script, QStringList inputs = {},
                                                        bool stops = true, qint64 timeout = 30) {
        return {
            {QStringLiteral("script"), std::move(script)},
            {QStringLiteral("inputs"), typedInputs(inputs)},
            {QStringLiteral("timeout"), RuleComponentValue::integer(timeout)},
            {QStringLiteral("stopsFlowWhenUnsuccessful"), RuleComponentValue::boolean(stops)},
        };
    }

    RuleActionContext contextOf(RuleComponentValue::Dictionary values) const {
        RuleActionContext context{.catalog = catalog};
        context.configuration = RuleTypedConfiguration{std::move(values)};
        return context;
    }

    RuleActionExecutionResult run(RuleComponentValue::Dictionary values) {
        return test::runTask(handler.execute(contextOf(std::move(values))));
    }

    void answer(int status, QByteArray output, QByteArray error = {}) {
        scripts.setRunOutput({QStringLiteral("/usr/bin/osascript"), 4242, status, QStringLiteral("exit"),
                              std::move(output), std::move(error)});
    }

    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    static V member(const RuleLoggerDetails& details, const char* key) {
        const auto found = details.find(QString::fromLatin1(key));
        return found == details.end() ? V::string(QStringLiteral("<absent>")) : found->second;
    }
};

TEST_F(RunAppleScriptTest, TheHostGetsTheWholeScriptAndOneArgumentPerInput) {
    answer(0, "done\n");
    const QString script = QStringLiteral("on run argv\n  return item 1 of argv\nend run\n");
    const RuleActionExecutionResult result =
        run(configuration(textScript(script), {QStringLiteral("a b"), QStringLiteral("c")}));
    run(configuration(textScript(script)));
    EXPECT_EQ(scripts.runs(),
              (QList<HostRun>{
                  {HostRun::Kind::appleScript, script, {QStringLiteral("a b"), QStringLiteral("c")}, {}, {}},
                  {HostRun::Kind::appleScript, script, {}, {}, {}},
              }));

    EXPECT_EQ(result.outputs, (RuleComponentValue::Dictionary{
                                  {kSucceeded, RuleComponentValue::boolean(true)},
                                  {kResult, RuleComponentValue::string(QStringLiteral("done\n"))}}));
    EXPECT_EQ(result.outcome, RuleActionOutcome::succeeded({QStringLiteral("applescript_succeeded"), {}}));
    RuleLoggerDetails details = result.logDetails;
    ASSERT_TRUE(details.contains(QStringLiteral("process")));
    const V::Object* process = details.at(QStringLiteral("process")).asObject();
    ASSERT_NE(process, nullptr);
    EXPECT_EQ(process->at(QStringLiteral("api")), V::string(QStringLiteral("/usr/bin/osascript")));
    EXPECT_EQ(process->at(QStringLiteral("returned")), V::string(QStringLiteral("success")));
    details.erase(QStringLiteral("process"));
    EXPECT_EQ(details, (RuleLoggerDetails{
                           {QStringLiteral("operation"), V::string(QStringLiteral("run_applescript"))},
                           {QStringLiteral("inputCount"), V::integer(2)},
                           {QStringLiteral("outputLength"), V::integer(5)},
                           {QStringLiteral("errorLength"), V::integer(0)},
                           {QStringLiteral("terminationStatus"), V::integer(0)},
                           {QStringLiteral("timeoutSeconds"), V::number(30.0)},
                           {QStringLiteral("stopsFlowWhenUnsuccessful"), V::boolean(true)},
                           {QStringLiteral("scriptSource"),
                            V::object({{QStringLiteral("mode"), V::string(QStringLiteral("text-script"))},
                                       {QStringLiteral("byteCount"), V::integer(script.toUtf8().size())}})},
                       }));
}

TEST_F(RunAppleScriptTest, ANonZeroExitFailsWithTheUsersContinuation) {
    answer(1, "partial", "execution error: boom (-2700)");
    for (const bool stops : {true, false}) {
        SCOPED_TRACE(stops);
        const RuleActionExecutionResult result =
            run(configuration(textScript(QStringLiteral("error \"boom\"")), {}, stops));
        EXPECT_EQ(result.outputs,
                  (RuleComponentValue::Dictionary{{kSucceeded, RuleComponentValue::boolean(false)},
                                                  {kResult, RuleComponentValue::string({})}}));
        const RuleActionOutcome& outcome = result.outcome;
        ASSERT_EQ(outcome.outcomeCase(), RuleActionOutcome::Case::failed);
        EXPECT_EQ(outcome.reason(), (RuleLoggerReason{QStringLiteral("applescript_failed"), {}}));
        EXPECT_EQ(outcome.continuation(), stops ? Continuation::stopFlow : Continuation::continueExecution);
        ASSERT_TRUE(outcome.error());
        EXPECT_EQ(outcome.error()->stableCode, QStringLiteral("applescript_failed"));
        EXPECT_EQ(outcome.error()->message,
                  QStringLiteral("The script exited with status 1: execution error: boom (-2700)"));
        EXPECT_EQ(outcome.error()->sourceFunction, QStringLiteral("RunAppleScriptActionHandler::execute"));
        EXPECT_EQ(outcome.error()->type, QStringLiteral("mivo::RunAppleScriptError"));
        EXPECT_EQ(member(result.logDetails, "terminationStatus"), V::integer(1));
        EXPECT_EQ(member(result.logDetails, "outputLength"), V::integer(7));
        EXPECT_EQ(member(result.logDetails, "errorLength"), V::integer(29));
    }
}

TEST_F(RunAppleScriptTest, ScriptFilesAreReadAndPassedAsText) {
    answer(0, "ok");
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* error; // none: the file's text runs
    };
    const Case cases[] = {
        {"a.applescript", "return 1\n", nullptr},
        {"b.AppleScript", "return 2\n", nullptr},
        {"c.scpt", "return 3\n", "The script file format is unsupported."},
        {"d.sh", "return 4\n", "The script file format is unsupported."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype before = scripts.runs().size();
        const RuleActionExecutionResult result =
            run(configuration(test::fileScript(write(QString::fromLatin1(c.name), c.bytes))));
        if (c.error == nullptr) {
            ASSERT_EQ(scripts.runs().size(), before + 1);
            EXPECT_EQ(scripts.runs().last().script, QString::fromUtf8(c.bytes));
            EXPECT_EQ(result.outputs.at(kResult), RuleComponentValue::string(QStringLiteral("ok")));
        } else {
            EXPECT_EQ(scripts.runs().size(), before);
            ASSERT_TRUE(result.outcome.error());
            EXPECT_EQ(result.outcome.error()->stableCode, QStringLiteral("script_source_unavailable"));
            EXPECT_EQ(result.outcome.error()->message, QString::fromUtf8(c.error));
            EXPECT_EQ(result.outcome.reason().code, QStringLiteral("applescript_failed"));
        }
    }
}

TEST_F(RunAppleScriptTest, OutputIsKeptToItsLimitAndAnUnsupportedHostOrTimeoutFails) {
    answer(0, QByteArray(5000, 'a'));
    EXPECT_EQ(run(configuration(textScript(QStringLiteral("x")))).outputs.at(kResult),
              RuleComponentValue::string(QString(1024, u'a')));

    scripts.setRunDuration(5s);
    test::TaskProbe<RuleActionExecutionResult> late(
        handler.execute(contextOf(configuration(textScript(QStringLiteral("delay 9")), {}, false, 2))));
    clock.advance(2s);
    ASSERT_TRUE(test::detail::spinUntil([&] { return late.done(); }, 5000ms));
    ASSERT_FALSE(late.failed());
    const RuleActionExecutionResult& timedOut = late.value();
    ASSERT_TRUE(timedOut.outcome.error());
    EXPECT_EQ(timedOut.outcome.error()->stableCode, QStringLiteral("action_process_timeout"));
    EXPECT_EQ(timedOut.outcome.continuation(), Continuation::continueExecution);
    EXPECT_EQ(member(timedOut.logDetails, "terminationStatus"), V::null());
    EXPECT_EQ(member(timedOut.logDetails, "process"), V::null());

    scripts.setRunDuration(0s);
    scripts.setAppleScriptSupported(false);
    const RuleActionExecutionResult unsupported = run(configuration(textScript(QStringLiteral("x"))));
    ASSERT_TRUE(unsupported.outcome.error());
    EXPECT_EQ(unsupported.outcome.error()->stableCode, QStringLiteral("script_host_unsupported"));
    EXPECT_EQ(unsupported.outputs.at(kSucceeded), RuleComponentValue::boolean(false));
}

} // namespace
} // namespace mivo
