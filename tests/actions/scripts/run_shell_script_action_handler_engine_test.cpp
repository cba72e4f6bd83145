#include "actions/scripts/run_shell_script_action_handler.h"
#include "engine/actions/rule_action_execution_error.h"
#include "engine/actions/rule_text_composition_resolution.h"
#include "engine/process/rule_action_process_runner.h"
#include "platform/sim/simulated_clock.h"
#include "platform/sim/simulated_script_host.h"
#include "shell_script_test_support.h"
#include "support/task_helpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <gtest/gtest.h>

namespace mivo {
namespace {

using namespace std::chrono_literals;
using test::textScript;
using test::typedInputs;
using V = RuleLoggerLoggedValue;
using Continuation = RuleActionOutcome::FailureContinuation;

const QString kSucceeded = QStringLiteral("action.run-shell-script.succeeded");
const QString kResult = QStringLiteral("action.run-shell-script.result");

/// The handler on a real /bin/sh, timed by the simulated clock.
class RunShellScriptTest : public ::testing::Test {
protected:
    SimulatedClock clock;
    SimulatedScriptHost scripts{clock};
    RuleComponentCatalog catalog{{}, clock};
    RunShellScriptActionHandler handler{std::make_shared<RuleActionProcessRunner>(clock, scripts)};
    QTemporaryDir dir;

    static RuleComponentValue::Dictionary configuration(RuleComponentValue script, QStringList inputs = {},
                                                        bool stops = true) {
        return {
            {QStringLiteral("script"), std::move(script)},
            {QStringLiteral("inputs"), typedInputs(inputs)},
            {QStringLiteral("timeout"), RuleComponentValue::integer(30)},
            {QStringLiteral("stopsFlowWhenUnsuccessful"), RuleComponentValue::boolean(stops)},
        };
    }

    RuleActionContext contextOf(RuleComponentValue::Dictionary values, CancellationToken token = {}) const {
        RuleActionContext context{.catalog = catalog};
        context.configuration = RuleTypedConfiguration{std::move(values)};
        context.cancellation = std::move(token);
        return context;
    }

    RuleActionExecutionResult run(RuleComponentValue::Dictionary values) {
        return test::runTask(handler.execute(contextOf(std::move(values))), 10000ms);
    }

    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    /// Spins the event loop until `path` holds the process group the script wrote into it.
    static pid_t groupWrittenTo(const QString& path) {
        EXPECT_TRUE(test::detail::spinUntil([&] { return QFileInfo(path).size() > 0; }, 5000ms))
            << "the script never started";
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            return 0;
        }
        return static_cast<pid_t>(file.readAll().trimmed().toLongLong());
    }

    static bool groupIsGone(pid_t group) { return ::kill(-group, 0) == -1 && errno == ESRCH; }

    /// Waits (real time) for the group to be gone; orphans are reaped by init.
    static bool groupEnds(pid_t group) {
        return group > 0 && test::detail::spinUntil([&] { return groupIsGone(group); }, 5000ms);
    }

    /// Lets the runner see that the group is gone: it looks again on a short backoff.
    void letTheRunnerFinish(const test::TaskProbe<RuleActionExecutionResult>& probe) {
        EXPECT_TRUE(test::detail::spinUntil(
            [&] {
                clock.advance(10ms);
                return probe.done();
            },
            5000ms));
    }

    static const V* member(const RuleLoggerDetails& details, const char* key) {
        const auto found = details.find(QString::fromLatin1(key));
        return found == details.end() ? nullptr : &found->second;
    }
    static V processMember(const RuleLoggerDetails& details, const char* key) {
        const V* process = member(details, "process");
        if (process == nullptr || !process->asObject()) {
            return V::null();
        }
        const auto found = process->asObject()->find(QString::fromLatin1(key));
        return found == process->asObject()->end() ? V::null() : found->second;
    }
};

TEST_F(RunShellScriptTest, TheScriptGetsMivoAndEachInputAsOneArgument) {
    const RuleActionExecutionResult result =
        run(configuration(textScript(QStringLiteral("printf '%s|' \"$0\" \"$#\" \"$1\"")),
                          {QStringLiteral("a b"), QStringLiteral("c")}));
    EXPECT_EQ(result.outputs, (RuleComponentValue::Dictionary{
                                  {kSucceeded, RuleComponentValue::boolean(true)},
                                  {kResult, RuleComponentValue::string(QStringLiteral("mivo|2|a b|"))}}));
    EXPECT_EQ(result.outcome, RuleActionOutcome::succeeded({QStringLiteral("shell_script_succeeded"), {}}));

    RuleLoggerDetails details = result.logDetails;
    EXPECT_EQ(processMember(details, "returned"), V::string(QStringLiteral("success")));
    EXPECT_EQ(processMember(details, "api"), V::string(QStringLiteral("/bin/sh")));
    details.erase(QStringLiteral("process"));
    const RuleLoggerDetails expected{
        {QStringLiteral("operation"), V::string(QStringLiteral("run_shell_script"))},
        {QStringLiteral("inputCount"), V::integer(2)},
        {QStringLiteral("outputLength"), V::integer(11)},
        {QStringLiteral("errorLength"), V::integer(0)},
        {QStringLiteral("terminationStatus"), V::integer(0)},
        {QStringLiteral("timeoutSeconds"), V::number(30.0)},
        {QStringLiteral("stopsFlowWhenUnsuccessful"), V::boolean(true)},
        {QStringLiteral("scriptSource"),
         V::object({{QStringLiteral("mode"), V::string(QStringLiteral("text-script"))},
                    {QStringLiteral("byteCount"), V::integer(27)}})},
    };
    EXPECT_EQ(details, expected);
}

TEST_F(RunShellScriptTest, StandardOutputComesBackAsWritten) {
    struct Case {
        const char* script;
        QStringList inputs;
        QString result;
        qint64 inputCount;
    };
    const Case cases[] = {
        {"printf '%s|' \"$0\" \"$#\" \"$1\"", {}, QStringLiteral("mivo|0||"), 0},
        {"echo hello", {}, QStringLiteral("hello\n"), 0},
        {"true", {}, QString(), 0},
        // An input is data: the shell never reads it as script text.
        {"printf %s \"$1\"",
         {QStringLiteral("$(touch pwned); `id`")},
         QStringLiteral("$(touch pwned); `id`"),
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const RuleActionExecutionResult result =
            run(configuration(textScript(QString::fromUtf8(c.script)), c.inputs));
        EXPECT_EQ(result.outputs.at(kResult), RuleComponentValue::string(c.result));
        EXPECT_EQ(result.outputs.at(kSucceeded), RuleComponentValue::boolean(true));
        EXPECT_EQ(*member(result.logDetails, "inputCount"), V::integer(c.inputCount));
    }
}

TEST_F(RunShellScriptTest, ANonZeroExitFailsWithTheUsersContinuation) {
    for (const bool stops : {true, false}) {
        SCOPED_TRACE(stops);
        const RuleActionExecutionResult result =
            run(configuration(textScript(QStringLiteral("echo out; echo oops >&2; exit 3")), {}, stops));
        EXPECT_EQ(result.outputs,
                  (RuleComponentValue::Dictionary{{kSucceeded, RuleComponentValue::boolean(false)},
                                                  {kResult, RuleComponentValue::string({})}}));
        const RuleActionOutcome& outcome = result.outcome;
        ASSERT_EQ(outcome.outcomeCase(), RuleActionOutcome::Case::failed);
        EXPECT_EQ(outcome.reason(), (RuleLoggerReason{QStringLiteral("shell_script_failed"), {}}));
        EXPECT_EQ(outcome.continuation(), stops ? Continuation::stopFlow : Continuation::continueExecution);
        ASSERT_TRUE(outcome.error());
        EXPECT_EQ(outcome.error()->stableCode, QStringLiteral("shell_script_failed"));
        EXPECT_EQ(outcome.error()->message, QStringLiteral("The script exited with status 3: oops"));
        EXPECT_EQ(outcome.error()->type, QStringLiteral("mivo::RunShellScriptError"));
        EXPECT_EQ(outcome.error()->sourceFunction, QStringLiteral("RunShellScriptActionHandler::execute"));

        const RuleLoggerDetails& details = result.logDetails;
        EXPECT_EQ(*member(details, "terminationStatus"), V::integer(3));
        EXPECT_EQ(*member(details, "outputLength"), V::integer(4));
        EXPECT_EQ(*member(details, "errorLength"), V::integer(4));
        EXPECT_EQ(processMember(details, "returned"), V::string(QStringLiteral("nonzero_exit")));
        EXPECT_EQ(processMember(details, "stderr"), V::string(QStringLiteral("oops")));
    }
}

TEST_F(RunShellScriptTest, TheFailureSaysHowTheScriptEndedAndWhatItWroteToItsErrorOutput) {
    const QString longLine = QStringLiteral("x").repeated(300);
    const struct {
        QString script;
        QString message;
    } cases[] = {
        {QStringLiteral("echo 'cannot reach the backup disk' >&2; exit 3"),
         QStringLiteral("The script exited with status 3: cannot reach the backup disk")},
        {QStringLiteral("exit 7"), QStringLiteral("The script exited with status 7.")},
        {QStringLiteral("printf 'first\\n\\n  second\\n' >&2; exit 1"),
         QStringLiteral("The script exited with status 1: first second")},
        {QStringLiteral("echo ") + longLine + QStringLiteral(" >&2; exit 2"),
         QStringLiteral("The script exited with status 2: ") + longLine.left(200) + QStringLiteral("…")},
        {QStringLiteral("kill -KILL $$"), QStringLiteral("The script was ended by signal 9.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script.toStdString());
        const RuleActionExecutionResult result = run(configuration(textScript(c.script), {}, false));
        ASSERT_TRUE(result.outcome.error());
        EXPECT_EQ(result.outcome.error()->message, c.message);
    }
}

TEST_F(RunShellScriptTest, AnUnreadableConfigurationOrInputThrowsBeforeAnythingRuns) {
    const QString marker = dir.filePath(QStringLiteral("ran"));
    const RuleComponentValue script = textScript(QStringLiteral("touch \"$1\""));
    const RuleComponentValue::Dictionary valid = configuration(script, {marker});

    std::vector<std::pair<std::string, RuleComponentValue::Dictionary>> unreadable;
    for (const RuleComponentValue& timeout :
         {RuleComponentValue::number(0.5), RuleComponentValue::integer(86401),
          RuleComponentValue::string(QStringLiteral("30"))}) {
        RuleComponentValue::Dictionary values = valid;
        values.insert_or_assign(QStringLiteral("timeout"), timeout);
        unreadable.emplace_back(timeout.typeName().toStdString(), values);
    }
    RuleComponentValue::Dictionary noSwitch = valid;
    noSwitch.erase(QStringLiteral("stopsFlowWhenUnsuccessful"));
    unreadable.emplace_back("no switch", noSwitch);
    for (const auto& [name, values] : unreadable) {
        SCOPED_TRACE(name);
        try {
            run(values);
            ADD_FAILURE() << "the configuration was accepted";
        } catch (const RuleActionExecutionError& error) {
            EXPECT_EQ(error.code(), QStringLiteral("action_missing_parameter"));
            EXPECT_EQ(error.name(), QStringLiteral("timeout"));
        }
    }

    RuleTextComposition composition;
    composition.fragments.push_back(
        {RuleTextFragmentSource::variable,
         {},
         RuleVariableReference{RuleVariableReference::Source::action, QUuid::createUuid(),
                               QUuid::createUuid(), QStringLiteral("action.run-shell-script.result")}});
    RuleComponentValue::Dictionary outOfScope = valid;
    outOfScope.insert_or_assign(QStringLiteral("inputs"), composition.componentValue());
    EXPECT_THROW(run(outOfScope), RuleTextCompositionResolutionError);
    EXPECT_FALSE(QFileInfo::exists(marker));
}

TEST_F(RunShellScriptTest, AnUnusableScriptSourceFailsWithoutAProcess) {
    const QString big = write(QStringLiteral("z.sh"), QByteArray(1048577, '#'));
    struct Case {
        const char* name;
        RuleComponentValue script;
        const char* message;
        const char* mode;
    };
    const Case cases[] = {
        {"blank", textScript(QStringLiteral(" \n \t\n")), "The script source is empty.", "text-script"},
        {"missing text file", test::fileScript(dir.filePath(QStringLiteral("x.txt"))),
         "The script file format is unsupported.", "script-file"},
        {"text file", test::fileScript(write(QStringLiteral("x.txt"), "echo hi\n")),
         "The script file format is unsupported.", "script-file"},
        {"missing", test::fileScript(dir.filePath(QStringLiteral("y.sh"))), "The script file is unavailable.",
         "script-file"},
        {"too large", test::fileScript(big), "The script file exceeds the 1 MiB limit.", "script-file"},
        {"python",
         RuleComponentValue::dictionary(
             {{QStringLiteral("mode"), RuleComponentValue::string(QStringLiteral("python"))},
              {QStringLiteral("text"), RuleComponentValue::string(QStringLiteral("echo"))},
              {QStringLiteral("filePath"), RuleComponentValue::string({})}}),
         "The script source mode is unsupported.", "invalid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RuleActionExecutionResult result = run(configuration(c.script, {}, false));
        EXPECT_EQ(result.outputs,
                  (RuleComponentValue::Dictionary{{kSucceeded, RuleComponentValue::boolean(false)},
                                                  {kResult, RuleComponentValue::string({})}}));
        ASSERT_EQ(result.outcome.outcomeCase(), RuleActionOutcome::Case::failed);
        EXPECT_EQ(result.outcome.reason().code, QStringLiteral("shell_script_failed"));
        EXPECT_EQ(result.outcome.continuation(), Continuation::continueExecution);
        ASSERT_TRUE(result.outcome.error());
        EXPECT_EQ(result.outcome.error()->stableCode, QStringLiteral("script_source_unavailable"));
        EXPECT_EQ(result.outcome.error()->message, QString::fromUtf8(c.message));
        const RuleLoggerDetails& details = result.logDetails;
        EXPECT_EQ(*member(details, "process"), V::null());
        EXPECT_EQ(*member(details, "terminationStatus"), V::null());
        EXPECT_EQ(*member(details, "outputLength"), V::integer(0));
        EXPECT_EQ(*member(details, "errorLength"), V::integer(0));
        EXPECT_EQ(*member(details, "scriptSource"),
                  V::object({{QStringLiteral("mode"), V::string(QString::fromLatin1(c.mode))},
                             {QStringLiteral("byteCount"), V::null()}}));
    }

    const RuleActionExecutionResult upper =
        run(configuration(test::fileScript(write(QStringLiteral("x.SH"), "echo hi\n"))));
    EXPECT_EQ(upper.outputs.at(kResult), RuleComponentValue::string(QStringLiteral("hi\n")));
    EXPECT_EQ(*member(upper.logDetails, "scriptSource"),
              V::object({{QStringLiteral("mode"), V::string(QStringLiteral("script-file"))},
                         {QStringLiteral("byteCount"), V::integer(8)}}));
}

// Scripts and script files past the 128 KiB one argument holds run up to the sizes the rules
// file and the file reader allow; an input past it fails the step with a sentence that names it.
TEST_F(RunShellScriptTest, LongScriptsRunAndAnInputTooLongForAnArgumentFailsTheStep) {
    const QByteArray probe = "printf '%s|%s|%s' \"$0\" \"$*\" \"$PWD\"\n";
    const auto longScript = [&](qint64 bytes) {
        QByteArray text(bytes - probe.size(), '#');
        for (qint64 at = 80; at < text.size(); at += 80) {
            text[at] = '\n';
        }
        text.back() = '\n';
        return text + probe;
    };
    const QString expected = QStringLiteral("mivo|a b c|") + QDir::currentPath();
    const struct {
        const char* name;
        RuleComponentValue script;
        qint64 byteCount;
        const char* mode;
    } cases[] = {
        {"a file of 1 MiB", test::fileScript(write(QStringLiteral("long.sh"), longScript(1048576))), 1048576,
         "script-file"},
        {"a file of 200 KiB", test::fileScript(write(QStringLiteral("mid.sh"), longScript(200 * 1024))),
         200 * 1024, "script-file"},
        {"a typed text of 1,048,576 characters", textScript(QString::fromUtf8(longScript(1048576))), 1048576,
         "text-script"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RuleActionExecutionResult result =
            run(configuration(c.script, {QStringLiteral("a b"), QStringLiteral("c")}));
        EXPECT_EQ(result.outputs.at(kResult), RuleComponentValue::string(expected));
        EXPECT_EQ(result.outputs.at(kSucceeded), RuleComponentValue::boolean(true));
        EXPECT_EQ(*member(result.logDetails, "scriptSource"),
                  V::object({{QStringLiteral("mode"), V::string(QString::fromLatin1(c.mode))},
                             {QStringLiteral("byteCount"), V::integer(c.byteCount)}}));
    }

    const QString marker = dir.filePath(QStringLiteral("ran"));
    const RuleActionExecutionResult refused = run(configuration(textScript(QStringLiteral("touch \"$2\"")),
                                                                {QString(200 * 1024, u'x'), marker}, false));
    EXPECT_FALSE(QFileInfo::exists(marker));
    EXPECT_EQ(refused.outputs.at(kSucceeded), RuleComponentValue::boolean(false));
    ASSERT_EQ(refused.outcome.outcomeCase(), RuleActionOutcome::Case::failed);
    EXPECT_EQ(refused.outcome.continuation(), Continuation::continueExecution);
    ASSERT_TRUE(refused.outcome.error());
    EXPECT_EQ(refused.outcome.error()->stableCode, QStringLiteral("action_process_arguments_too_long"));
    EXPECT_EQ(refused.outcome.error()->message,
              QStringLiteral("Input 1 is 204800 bytes long, more than the %1 bytes one input can hold.")
                  .arg(RuleActionProcessRunner::longestArgument()));
}

TEST_F(RunShellScriptTest, TheTimeoutEndsTheWholeGroupAndFailsTheAction) {
    const QString pidFile = dir.filePath(QStringLiteral("pid"));
    RuleComponentValue::Dictionary values =
        configuration(textScript(QStringLiteral("echo $$ > \"$1\"; sleep 600 & sleep 30")), {pidFile});
    values.insert_or_assign(QStringLiteral("timeout"), RuleComponentValue::integer(1));
    test::TaskProbe<RuleActionExecutionResult> probe(handler.execute(contextOf(values)));
    const pid_t group = groupWrittenTo(pidFile);
    ASSERT_GT(group, 0);
    clock.advance(999ms);
    QCoreApplication::processEvents();
    EXPECT_FALSE(groupIsGone(group));
    clock.advance(1ms);
    // SIGTERM alone ends it: the clock does not reach the SIGKILL.
    EXPECT_TRUE(groupEnds(group)) << "something of the process group is still running";
    letTheRunnerFinish(probe);
    ASSERT_TRUE(probe.done());
    ASSERT_FALSE(probe.failed());

    const RuleActionExecutionResult& result = probe.value();
    ASSERT_EQ(result.outcome.outcomeCase(), RuleActionOutcome::Case::failed);
    EXPECT_EQ(result.outcome.reason().code, QStringLiteral("shell_script_failed"));
    ASSERT_TRUE(result.outcome.error());
    EXPECT_EQ(result.outcome.error()->stableCode, QStringLiteral("action_process_timeout"));
    EXPECT_EQ(result.outputs.at(kSucceeded), RuleComponentValue::boolean(false));
    EXPECT_EQ(*member(result.logDetails, "terminationStatus"), V::null());
    EXPECT_EQ(*member(result.logDetails, "process"), V::null());
    EXPECT_EQ(*member(result.logDetails, "timeoutSeconds"), V::number(1.0));
    EXPECT_EQ(*member(result.logDetails, "scriptSource"),
              V::object({{QStringLiteral("mode"), V::string(QStringLiteral("text-script"))},
                         {QStringLiteral("byteCount"), V::null()}}));
}

TEST_F(RunShellScriptTest, AGroupIgnoringSigtermIsKilledTwoSecondsLater) {
    const QString pidFile = dir.filePath(QStringLiteral("pid"));
    RuleComponentValue::Dictionary values = configuration(
        textScript(QStringLiteral("trap '' TERM; echo $$ > \"$1\"; sleep 600 & sleep 30")), {pidFile});
    values.insert_or_assign(QStringLiteral("timeout"), RuleComponentValue::integer(1));
    test::TaskProbe<RuleActionExecutionResult> probe(handler.execute(contextOf(values)));
    const pid_t group = groupWrittenTo(pidFile);
    ASSERT_GT(group, 0);
    clock.advance(1s);
    test::detail::spinUntil([] { return false; }, 300ms);
    EXPECT_FALSE(groupIsGone(group));
    clock.advance(1990ms);
    test::detail::spinUntil([] { return false; }, 100ms);
    EXPECT_FALSE(groupIsGone(group)) << "killed before the grace ran out";
    EXPECT_FALSE(probe.done());
    clock.advance(10ms);
    EXPECT_TRUE(groupEnds(group)) << "something of the process group is still running";
    letTheRunnerFinish(probe);
    ASSERT_TRUE(probe.done());
    ASSERT_FALSE(probe.failed());
    ASSERT_TRUE(probe.value().outcome.error());
    EXPECT_EQ(probe.value().outcome.error()->stableCode, QStringLiteral("action_process_timeout"));
}

TEST_F(RunShellScriptTest, OutputIsCutAtTheLimitWithoutSplittingACharacter) {
    struct Case {
        const char* script;
        QString result;
    };
    const Case cases[] = {
        {"head -c 5000 /dev/zero | tr '\\0' a", QString(1024, u'a')},
        {"i=0; while [ $i -lt 400 ]; do printf '\\344\\270\\255'; i=$((i+1)); done",
         QString(341, QChar(0x4e2d))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const RuleActionExecutionResult result = run(configuration(textScript(QString::fromUtf8(c.script))));
        EXPECT_EQ(result.outputs.at(kResult), RuleComponentValue::string(c.result));
        EXPECT_EQ(*member(result.logDetails, "outputLength"), V::integer(c.result.size()));
        EXPECT_EQ(processMember(result.logDetails, "stdoutTruncated"), V::boolean(true));
    }
}

TEST_F(RunShellScriptTest, CancellationEndsTheScriptAndIsThrown) {
    const QString marker = dir.filePath(QStringLiteral("ran"));
    CancellationSource before;
    before.cancel();
    EXPECT_THROW(test::runTask(handler.execute(contextOf(
                     configuration(textScript(QStringLiteral("touch \"$1\"")), {marker}), before.token()))),
                 CancellationError);
    EXPECT_FALSE(QFileInfo::exists(marker));

    const QString pidFile = dir.filePath(QStringLiteral("pid"));
    CancellationSource during;
    test::TaskProbe<RuleActionExecutionResult> probe(handler.execute(contextOf(
        configuration(textScript(QStringLiteral("echo $$ > \"$1\"; sleep 30")), {pidFile}), during.token())));
    const pid_t group = groupWrittenTo(pidFile);
    ASSERT_GT(group, 0);
    during.cancel();
    EXPECT_TRUE(groupEnds(group)) << "something of the process group is still running";
    letTheRunnerFinish(probe);
    ASSERT_TRUE(probe.done());
    EXPECT_TRUE(probe.threw<CancellationError>());
}

} // namespace
} // namespace mivo
