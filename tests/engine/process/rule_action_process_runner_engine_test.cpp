#include "engine/process/rule_action_process_runner.h"
#include "platform/linux/linux_script_host.h"
#include "platform/sim/simulated_clock.h"
#include "platform/sim/simulated_script_host.h"
#include "support/task_helpers.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

using namespace std::chrono_literals;
using HostRun = SimulatedScriptHost::Run;

class HostedScriptTest : public ::testing::Test {
protected:
    SimulatedClock clock;
    SimulatedScriptHost scripts{clock};
    RuleActionProcessRunner runner{clock, scripts};
};

TEST_F(HostedScriptTest, ScriptAndShortcutRunsAreRecordedAndBoundedLikeProcesses) {
    scripts.setRunOutput({QStringLiteral("osascript"), 77, 1, QStringLiteral("exit"), QByteArray("abcdef"),
                          QByteArray(" \n") + QByteArray(1100, 'e') + QByteArray("\n")});
    test::TaskProbe<RuleActionProcessResult> script(
        runner.runAppleScript(QStringLiteral("return 1"), {QStringLiteral("arg")}, 4, 10s));
    ASSERT_TRUE(script.done());
    const RuleActionProcessResult& result = script.value();
    EXPECT_EQ(result.executablePath, QStringLiteral("osascript"));
    EXPECT_EQ(result.processIdentifier, 77);
    EXPECT_EQ(result.terminationStatus, 1);
    EXPECT_EQ(result.standardOutput, QStringLiteral("abcd"));
    EXPECT_TRUE(result.standardOutputTruncated);
    // 1,025 bytes are read, then trimmed: the blank and line feed in front cost two.
    EXPECT_EQ(result.standardError, QString(1023, u'e'));
    EXPECT_TRUE(result.standardErrorTruncated);

    const ShortcutRunRequest request{QStringLiteral("Mivo.TranslateText"), QStringLiteral("/tmp/in.txt"), {}};
    test::TaskProbe<RuleActionProcessResult> shortcut(runner.runShortcut(request, 1024, 300s));
    ASSERT_TRUE(shortcut.done());
    EXPECT_EQ(
        scripts.runs(),
        (QList<HostRun>{
            HostRun{HostRun::Kind::appleScript, QStringLiteral("return 1"), {QStringLiteral("arg")}, {}, {}},
            HostRun{HostRun::Kind::shortcut, {}, {}, request, {}}}));
}

TEST_F(HostedScriptTest, ARunPastItsTimeoutOrCancelledEndsAndIsStopped) {
    scripts.setRunDuration(5s);
    test::TaskProbe<RuleActionProcessResult> late(
        runner.runAppleScript(QStringLiteral("delay 9"), {}, 1024, 2s));
    clock.advance(1999ms);
    EXPECT_FALSE(late.done());
    clock.advance(1ms);
    ASSERT_TRUE(late.done());
    EXPECT_TRUE(late.threw<RuleActionProcessTimeout>());

    CancellationSource source;
    test::TaskProbe<RuleActionProcessResult> cancelled(
        runner.runShortcut({QStringLiteral("Slow")}, 1024, 60s, source.token()));
    source.cancel();
    ASSERT_TRUE(cancelled.done());
    EXPECT_TRUE(cancelled.threw<CancellationError>());

    // A run that ends in time answers; the timer is gone.
    test::TaskProbe<RuleActionProcessResult> prompt(
        runner.runAppleScript(QStringLiteral("1"), {}, 1024, 10s));
    clock.advance(5s);
    ASSERT_TRUE(prompt.done());
    EXPECT_FALSE(prompt.failed());
    clock.advance(10s);
}

TEST_F(HostedScriptTest, HostsWithoutScriptsRefuseWithACodedError) {
    LinuxScriptHost linux;
    RuleActionProcessRunner linuxRunner{clock, linux};
    scripts.setAppleScriptSupported(false);
    for (RuleActionProcessRunner* each : {&linuxRunner, &runner}) {
        test::TaskProbe<RuleActionProcessResult> script(
            each->runAppleScript(QStringLiteral("1"), {}, 1024, 10s));
        ASSERT_TRUE(script.done());
        EXPECT_TRUE(script.threw<ScriptHostUnsupportedError>());
    }
    try {
        test::runTask(linuxRunner.runShortcut({QStringLiteral("Any")}, 1024, 10s));
        ADD_FAILURE() << "a Shortcut ran on Linux";
    } catch (const RuleCodedError& error) {
        EXPECT_EQ(error.code(), QStringLiteral("script_host_unsupported"));
    }
}

TEST(ProcessOutputText, BoundsDecodingAndTrimming) {
    struct Case {
        QByteArray bytes;
        qint64 limit;
        bool trims;
        QString text;
        bool truncated;
    };
    const Case cases[] = {
        {"  hi \n", 1024, false, QStringLiteral("  hi \n"), false},
        {"  hi \n", 1024, true, QStringLiteral("hi"), false},
        {"abc", 3, false, QStringLiteral("abc"), false},
        {"abcd", 3, false, QStringLiteral("abc"), true},
        {"x", 0, false, QString(), true},
        {"\xff\xfe", 10, false, QString(), false},
        // A character cut by the limit is dropped; bad bytes before the cut still void it all.
        {"ab\xc3\xa9", 2, false, QStringLiteral("ab"), true},
        {"ab\xc3\xa9", 3, false, QStringLiteral("ab\u00e9"), true},
        {"ab\xc3\xa9", 4, false, QStringLiteral("ab\u00e9"), false},
        {"a\xe4\xb8\xad\xe4\xb8\xad", 5, false, QStringLiteral("a\u4e2d"), true},
        {"a\xf0\x9f\x98\x80"
         "b",
         2, false, QStringLiteral("a"), true},
        {"\xff"
         "ab\xc3\xa9",
         3, false, QString(), true},
        {"ab\xc3x", 3, false, QString(), true},
        {" ab \xc3\xa9", 4, true, QStringLiteral("ab"), true},
    };
    for (const Case& c : cases) {
        const RuleProcessOutputText text = processOutputText(c.bytes, c.limit, c.trims);
        EXPECT_EQ(text.text, c.text) << c.bytes.toStdString();
        EXPECT_EQ(text.truncated, c.truncated) << c.bytes.toStdString();
    }
}

} // namespace
} // namespace mivo
