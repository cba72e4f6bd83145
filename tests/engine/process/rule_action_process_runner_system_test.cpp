#include "engine/process/adopted_child_reaper.h"
#include "engine/process/rule_action_process_runner.h"
#include "platform/linux/system_clock.h"
#include "platform/sim/simulated_script_host.h"
#include "support/task_helpers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <gtest/gtest.h>

namespace mivo {
namespace {

using namespace std::chrono_literals;

class ProcessRunnerSystemTest : public ::testing::Test {
protected:
    SystemClock clock;
    SimulatedScriptHost scripts{clock};
    RuleActionProcessRunner runner{clock, scripts};
    QTemporaryDir dir;

    RuleActionProcessResult shell(const QString& script, QStringList arguments = {}) {
        return test::runTask(runner.runShellScript(script, arguments, 10s), 10000ms);
    }

    /// The process group a script wrote to `pidFile` ("echo $$ > ..."), once it is there.
    pid_t groupFrom(const QString& pidFile) {
        QFile file(pidFile);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << "the script never started";
        return static_cast<pid_t>(file.readAll().trimmed().toLongLong());
    }

    static void expectGroupGone(pid_t group) {
        ASSERT_GT(group, 0);
        errno = 0;
        EXPECT_EQ(::kill(-group, 0), -1);
        EXPECT_EQ(errno, ESRCH) << "something of the process group is still running";
    }
};

QCoro::Task<void> cancelWhenFileAppears(Clock& clock, CancellationSource& source, QString path) {
    while (!QFileInfo::exists(path) || QFileInfo(path).size() == 0) {
        co_await clock.sleep(20ms);
    }
    co_await clock.sleep(100ms);
    source.cancel();
}

TEST_F(ProcessRunnerSystemTest, AShellScriptSeesMivoAsItsNameAndTheArgumentsAfterIt) {
    // The argument is data, never part of the script's text.
    const RuleActionProcessResult result =
        shell(QStringLiteral("printf %s \"$0:$1\""), {QStringLiteral("x;rm -rf /")});
    EXPECT_EQ(result.standardOutput, QStringLiteral("mivo:x;rm -rf /"));
    EXPECT_EQ(result.executablePath, QStringLiteral("/bin/sh"));
    EXPECT_EQ(result.terminationStatus, 0);
    EXPECT_EQ(result.terminationReason, QStringLiteral("exit"));
    EXPECT_GT(result.processIdentifier, 0);
    const RuleLoggerLoggedValue details = result.logDetails();
    EXPECT_EQ(details.asObject()->at(QStringLiteral("returned")),
              RuleLoggerLoggedValue::string(QStringLiteral("success")));
    EXPECT_EQ(details.asObject()->at(QStringLiteral("stdoutLength")), RuleLoggerLoggedValue::integer(15));
    EXPECT_EQ(details.asObject()->at(QStringLiteral("stdoutReadError")), RuleLoggerLoggedValue::null());
}

// However long the script, it runs as "sh -c" runs it: "mivo" as $0, the inputs as $@, the
// application's working folder and environment, standard input from /dev/null, no descriptor
// beyond the standard three, and the line numbers of its own text.
TEST_F(ProcessRunnerSystemTest, AScriptOfAnyLengthTheRulesFileHoldsRunsAsAShortOneDoes) {
    ASSERT_TRUE(qputenv("MIVO_PROBE", "probe value"));
    const QString probe =
        QStringLiteral("printf '%s|%s|%s|%s|%s|' \"$0\" \"$#\" \"$*\" \"$PWD\" \"$MIVO_PROBE\"; "
                       "readlink /proc/self/fd/0; ls /proc/self/fd | tr '\\n' ' '; nosuchcommand\n");
    // Comment lines ahead of the probe ("#" and `filler` each, the last "#"s alone), to make
    // `bytes` in all; with the number of the probe's line.
    const auto padded = [&](qint64 bytes, const QString& filler) {
        const QString line = u'#' + filler + u'\n';
        const qint64 lineBytes = line.toUtf8().size();
        qint64 left = bytes - probe.toUtf8().size();
        QString text;
        qint64 lines = 0;
        for (; left >= lineBytes + 2; left -= lineBytes, ++lines) {
            text += line;
        }
        if (left >= 1) {
            text += QString(qsizetype(left - 1), u'#') + u'\n';
            ++lines;
        }
        return std::pair{text + probe, lines + 1};
    };
    const qint64 longest = RuleActionProcessRunner::longestArgument();
    const QString ascii = QStringLiteral("x").repeated(70);
    // The rules file holds 1,048,576 UTF-16 units, up to three bytes each in UTF-8.
    const QString wide = QStringLiteral("€").repeated(70);
    const struct {
        const char* name;
        qint64 bytes;
        QString filler;
    } cases[] = {
        {"short", 0, ascii},
        {"as long as one argument can be", longest, ascii},
        {"a byte longer", longest + 1, ascii},
        {"1 MiB", 1 << 20, ascii},
        {"near the longest typed script", 3'000'000, wide},
    };
    const QStringList inputs{QStringLiteral("a b"), QString(), QStringLiteral("$(touch pwned) *")};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [script, probeLine] = padded(c.bytes, c.filler);
        if (c.bytes > 0) {
            ASSERT_EQ(script.toUtf8().size(), c.bytes);
        }
        ASSERT_LE(script.size(), 1 << 20);
        const RuleActionProcessResult result = shell(script, inputs);
        EXPECT_EQ(result.terminationStatus, 127);
        EXPECT_EQ(result.standardOutput,
                  QStringLiteral("mivo|3|a b  $(touch pwned) *|%1|probe value|/dev/null\n"
                                 "0 1 2 3 ")
                      .arg(QDir::currentPath()));
        // The shell's complaint keeps the script's own line number.
        EXPECT_TRUE(result.standardError.startsWith(QStringLiteral("mivo: %1: ").arg(probeLine)))
            << result.standardError.toStdString();
        EXPECT_TRUE(result.standardError.endsWith(QStringLiteral("nosuchcommand: not found")))
            << result.standardError.toStdString();
    }
    qunsetenv("MIVO_PROBE");
}

// An input no argument can carry fails with a sentence that names it and the limit, before
// anything starts; so do arguments that together are more than a program is started with.
TEST_F(ProcessRunnerSystemTest, InputsNoArgumentCanCarryFailWithTheLimitNamed) {
    const qint64 longest = RuleActionProcessRunner::longestArgument();
    const QString marker = dir.filePath(QStringLiteral("ran"));
    const QString script = QStringLiteral("touch '%1'; printf %s \"$2\" | wc -c").arg(marker);
    EXPECT_EQ(shell(script, {QString(), QString(qsizetype(longest), u'x')}).standardOutput,
              QStringLiteral("%1\n").arg(longest));
    QFile::remove(marker);
    for (const qint64 bytes : {longest + 1, qint64(200 * 1024)}) {
        SCOPED_TRACE(bytes);
        try {
            shell(script, {QString(), QString(qsizetype(bytes), u'x')});
            ADD_FAILURE() << "no error";
        } catch (const RuleActionProcessArgumentsTooLong& error) {
            EXPECT_EQ(error.code(), QStringLiteral("action_process_arguments_too_long"));
            EXPECT_EQ(error.message(),
                      QStringLiteral("Input 2 is %1 bytes long, more than the %2 bytes one input can hold.")
                          .arg(bytes)
                          .arg(longest));
            EXPECT_EQ(error.details().value(QStringLiteral("input")).toInteger(), 2);
        }
        EXPECT_FALSE(QFileInfo::exists(marker));
    }
    // More than the system's limit on all of them (a quarter of the stack's, at most 6 MiB).
    const QStringList many(64, QString(qsizetype(longest), u'x'));
    try {
        test::runTask(runner.runProcess(QStringLiteral("/bin/true"), many, 0));
        ADD_FAILURE() << "no error";
    } catch (const RuleActionProcessArgumentsTooLong& error) {
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("The inputs and the environment come to ")))
            << error.message().toStdString();
        EXPECT_EQ(error.details().value(QStringLiteral("executablePath")).toString(),
                  QStringLiteral("/bin/true"));
    }
}

TEST_F(ProcessRunnerSystemTest, EndingsAreReportedNotThrown) {
    const RuleActionProcessResult failed = shell(QStringLiteral("exit 3"));
    EXPECT_EQ(failed.terminationStatus, 3);
    EXPECT_EQ(failed.logDetails().asObject()->at(QStringLiteral("returned")),
              RuleLoggerLoggedValue::string(QStringLiteral("nonzero_exit")));
    const RuleActionProcessResult signalled = shell(QStringLiteral("kill -TERM $$"));
    EXPECT_EQ(signalled.terminationReason, QStringLiteral("uncaughtSignal"));
    EXPECT_EQ(signalled.terminationStatus, SIGTERM);
    // Standard input is /dev/null, never the application's terminal.
    EXPECT_EQ(shell(QStringLiteral("readlink /proc/self/fd/0")).standardOutput,
              QStringLiteral("/dev/null\n"));
}

// A shell cannot trap or reset a signal that was ignored when it started, and a blocked one
// never arrives: what the application ignores or blocks must not reach a step's script.
TEST_F(ProcessRunnerSystemTest, AScriptGetsDefaultSignalsWhateverTheApplicationIgnoresOrBlocks) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction previous {};
    ASSERT_EQ(::sigaction(SIGUSR1, &ignore, &previous), 0);
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR2);
    sigset_t previousMask;
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &blocked, &previousMask), 0);
    for (const int signal : {SIGUSR1, SIGUSR2}) {
        SCOPED_TRACE(signal);
        const RuleActionProcessResult result =
            shell(QStringLiteral("kill -%1 $$; echo survived").arg(signal));
        EXPECT_EQ(result.terminationReason, QStringLiteral("uncaughtSignal"));
        EXPECT_EQ(result.terminationStatus, signal);
        EXPECT_EQ(result.standardOutput, QString());
    }
    ::pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    ::sigaction(SIGUSR1, &previous, nullptr);
}

TEST_F(ProcessRunnerSystemTest, OutputIsBoundedTrimmedOnlyOnStandardErrorAndDecodedStrictly) {
    struct Case {
        const char* script;
        const char* standardOutput;
        bool outputTruncated;
        const char* standardError;
        bool errorTruncated;
    };
    const Case cases[] = {
        {"printf '  out \\n'; printf '  oops \\n' >&2", "  out \n", false, "oops", false},
        {"head -c 1024 /dev/zero | tr '\\0' e >&2", "", false, nullptr, false},
        {"head -c 1025 /dev/zero | tr '\\0' e >&2", "", false, nullptr, true},
        {"head -c 1024 /dev/zero | tr '\\0' o", nullptr, false, "", false},
        {"head -c 1025 /dev/zero | tr '\\0' o", nullptr, true, "", false},
        {"printf '\\377\\376'; printf 'ok\\377' >&2", "", false, "", false}, // not UTF-8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const RuleActionProcessResult result = shell(QString::fromUtf8(c.script));
        if (c.standardOutput) {
            EXPECT_EQ(result.standardOutput, QString::fromUtf8(c.standardOutput));
        } else {
            EXPECT_EQ(result.standardOutput, QString(1024, u'o'));
        }
        if (c.standardError) {
            EXPECT_EQ(result.standardError, QString::fromUtf8(c.standardError));
        } else {
            EXPECT_EQ(result.standardError, QString(1024, u'e'));
        }
        EXPECT_EQ(result.standardOutputTruncated, c.outputTruncated);
        EXPECT_EQ(result.standardErrorTruncated, c.errorTruncated);
    }
}

TEST_F(ProcessRunnerSystemTest, AChildWritingFarMoreThanAPipeHoldsEndsPromptly) {
    // A child left blocked on a full pipe would never end: the task's limit is the bound, as
    // long as a loaded machine needs to push the output through.
    const RuleActionProcessResult result = test::runTask(
        runner.runProcess(QStringLiteral("/bin/sh"),
                          {QStringLiteral("-c"), QStringLiteral("head -c 204800 /dev/zero | tr '\\0' a; "
                                                                "head -c 204800 /dev/zero | tr '\\0' b >&2")},
                          1024),
        60000ms);
    EXPECT_TRUE(result.standardOutputTruncated);
    EXPECT_TRUE(result.standardErrorTruncated);
    EXPECT_EQ(result.standardOutput.size(), 1024);
    EXPECT_EQ(result.terminationStatus, 0);

    const RuleActionProcessResult silent =
        test::runTask(runner.runProcess(QStringLiteral("/bin/echo"), {QStringLiteral("hi")}, 0), 10000ms);
    EXPECT_EQ(silent.standardOutput, QString());
    EXPECT_TRUE(silent.standardOutputTruncated);
}

TEST_F(ProcessRunnerSystemTest, ATimeoutEndsTheWholeProcessGroup) {
    // The shell, a background child and a foreground child: all of them must go.
    const QString pidFile = dir.filePath(QStringLiteral("pid"));
    QElapsedTimer elapsed;
    elapsed.start();
    try {
        test::runTask(
            runner.runShellScript(QStringLiteral("echo $$ > \"$1\"; sleep 30 & sleep 30"), {pidFile}, 1s),
            10000ms);
        ADD_FAILURE() << "the script did not time out";
    } catch (const RuleActionProcessTimeout& timeout) {
        EXPECT_EQ(timeout.code(), QStringLiteral("action_process_timeout"));
        EXPECT_EQ(timeout.message(), QStringLiteral("The process exceeded its timeout."));
    }
    EXPECT_GE(elapsed.elapsed(), 1000);
    expectGroupGone(groupFrom(pidFile));
}

TEST_F(ProcessRunnerSystemTest, AChildIgnoringSigtermIsKilledAfterTheGrace) {
    const QString pidFile = dir.filePath(QStringLiteral("pid"));
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_THROW(test::runTask(runner.runShellScript(QStringLiteral("trap '' TERM; echo $$ > \"$1\"; "
                                                                    "while :; do sleep 0.1; done"),
                                                     {pidFile}, 500ms),
                               10000ms),
                 RuleActionProcessTimeout);
    EXPECT_GE(elapsed.elapsed(), 2400);
    expectGroupGone(groupFrom(pidFile));
}

TEST_F(ProcessRunnerSystemTest, CancellationEndsTheGroupAndThrows) {
    const QString pidFile = dir.filePath(QStringLiteral("pid"));
    CancellationSource source;
    auto canceller = cancelWhenFileAppears(clock, source, pidFile);
    EXPECT_THROW(test::runTask(runner.runProcess(QStringLiteral("/bin/sh"),
                                                 {QStringLiteral("-c"),
                                                  QStringLiteral("echo $$ > \"$0\"; sleep 30"), pidFile},
                                                 1024, std::nullopt, source.token()),
                               10000ms),
                 CancellationError);
    expectGroupGone(groupFrom(pidFile));

    // A token that already fired starts nothing.
    const QString marker = dir.filePath(QStringLiteral("started"));
    EXPECT_THROW(test::runTask(runner.runProcess(QStringLiteral("/bin/touch"), {marker}, 0, std::nullopt,
                                                 source.token())),
                 CancellationError);
    EXPECT_FALSE(QFileInfo::exists(marker));
}

// Where PID 1 reaps orphans late, an ended member of the group used to count as alive until it
// was reaped, and ending the group waited out the grace. As in the application, this process is
// the subreaper, so the shell's background child comes here when the shell ends.
TEST_F(ProcessRunnerSystemTest, EndingAGroupWhoseOrphanEndedDoesNotWaitOutTheGrace) {
    ASSERT_TRUE(becomeChildSubreaper());
    const QString pidFile = dir.filePath(QStringLiteral("pid"));
    CancellationSource source;
    auto canceller = cancelWhenFileAppears(clock, source, pidFile);
    QElapsedTimer elapsed;
    EXPECT_THROW(test::runTask(runner.runShellScript(QStringLiteral("sleep 30 & echo $$ > \"$1\"; wait"),
                                                     {pidFile}, 20s, source.token()),
                               10000ms),
                 CancellationError);
    // The script starts, the file appears, and 100 ms later the run is cancelled.
    EXPECT_LT(elapsed.elapsed(),
              std::chrono::milliseconds(RuleActionProcessRunner::kTerminationGrace).count());
    expectGroupGone(groupFrom(pidFile));
}

// What a finished step leaves running is reaped when it ends, with no group being ended; the
// children that QProcess waits for keep their own exit statuses.
TEST_F(ProcessRunnerSystemTest, AdoptedChildrenAreReapedAsTheyEndAndOthersAreLeftToTheirOwners) {
    ASSERT_TRUE(becomeChildSubreaper());
    reapAdoptedChildrenOnSignal();
    const QString orphanFile = dir.filePath(QStringLiteral("orphan"));
    const RuleActionProcessResult step =
        shell(QStringLiteral("sleep 0.3 & echo $! > \"$1\"; exit 3"), {orphanFile});
    EXPECT_EQ(step.terminationStatus, 3);
    const pid_t orphan = groupFrom(orphanFile);
    ASSERT_GT(orphan, 0);
    EXPECT_TRUE(test::detail::spinUntil(
        [&] {
            errno = 0;
            return ::kill(orphan, 0) == -1 && errno == ESRCH;
        },
        5000ms))
        << "the ended orphan was never reaped";

    // A child of this process's own group that its QProcess waits for, ending among adopted
    // ones and runs of the runner.
    QProcess own;
    own.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("sleep 0.2; exit 5")});
    ASSERT_TRUE(own.waitForStarted());
    for (int round = 0; round < 3; ++round) {
        const RuleActionProcessResult again =
            shell(QStringLiteral("sleep 0.1 & exit $1"), {QString::number(10 + round)});
        EXPECT_EQ(again.terminationStatus, 10 + round);
        EXPECT_EQ(again.terminationReason, QStringLiteral("exit"));
    }
    EXPECT_TRUE(test::detail::spinUntil([&] { return own.state() == QProcess::NotRunning; }, 5000ms));
    EXPECT_EQ(own.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(own.exitCode(), 5);
}

TEST_F(ProcessRunnerSystemTest, AProgramThatCannotStartThrows) {
    try {
        test::runTask(runner.runProcess(dir.filePath(QStringLiteral("missing")), {}, 0));
        ADD_FAILURE() << "no error";
    } catch (const RuleActionProcessLaunchError& error) {
        EXPECT_EQ(error.code(), QStringLiteral("action_process_launch_failed"));
    }
}

// Each start hands its child pipes made after the one before started: a child holds its three
// standard descriptors alone, reads its own output back, and the application keeps no more
// descriptors after many runs and failed starts than after the first.
TEST_F(ProcessRunnerSystemTest, EachChildGetsItsOwnPipesAndNoneAreLeftOpen) {
    const auto openDescriptors = [] {
        return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files).size();
    };
    ASSERT_EQ(shell(QStringLiteral("exit 0")).terminationStatus, 0);
    const qsizetype afterFirst = openDescriptors();
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        EXPECT_THROW(test::runTask(runner.runProcess(dir.filePath(QStringLiteral("missing")), {}, 0)),
                     RuleActionProcessLaunchError);
        const RuleActionProcessResult result =
            shell(QStringLiteral("echo $1 >&2; ls /proc/self/fd"), {QString::number(round)});
        // ls's own listing of the folder is the fourth.
        EXPECT_EQ(result.standardOutput, QStringLiteral("0\n1\n2\n3\n"));
        EXPECT_EQ(result.standardError, QString::number(round));
    }
    EXPECT_EQ(openDescriptors(), afterFirst);
}

TEST_F(ProcessRunnerSystemTest, CopiesKeepTimesAndTreesArriveWhole) {
    const auto write = [this](const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    const auto read = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    };
    // A name that looks like an option is still a name.
    const QString source = write(QStringLiteral("-n"), "two");
    {
        QFile dated(source);
        ASSERT_TRUE(dated.open(QIODevice::ReadWrite));
        ASSERT_TRUE(dated.setFileTime(QDateTime::fromSecsSinceEpoch(1'600'000'000),
                                      QFileDevice::FileModificationTime));
    }
    const QString copy = dir.filePath(QStringLiteral("copy"));
    const RuleActionProcessResult copied = test::runTask(runner.copyItem(source, copy));
    EXPECT_EQ(copied.executablePath, QStringLiteral("/bin/cp"));
    EXPECT_EQ(read(copy), "two");
    EXPECT_EQ(QFileInfo(copy).lastModified().toSecsSinceEpoch(), 1'600'000'000);

    // A tree arrives under the new name, its link still a link, even where a folder of that
    // name stands (never copied into it).
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("folder/inner")));
    write(QStringLiteral("folder/inner/x.txt"), "x");
    ASSERT_TRUE(QFile::link(QStringLiteral("inner/x.txt"), dir.filePath(QStringLiteral("folder/link"))));
    const QString tree = dir.filePath(QStringLiteral("tree"));
    test::runTask(runner.copyTree(dir.filePath(QStringLiteral("folder")), tree));
    EXPECT_EQ(read(dir.filePath(QStringLiteral("tree/inner/x.txt"))), "x");
    EXPECT_EQ(QFileInfo(dir.filePath(QStringLiteral("tree/link"))).symLinkTarget(),
              dir.filePath(QStringLiteral("tree/inner/x.txt")));
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("folder/inner/x.txt"))).exists());
}

} // namespace
} // namespace mivo
