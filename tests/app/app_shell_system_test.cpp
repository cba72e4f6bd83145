#include "app_process_support.h"
#include "storage/rule_file_coding.h"
#include "store/store_test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>

namespace mivo::test {
namespace {

/// The built `mivo` on the real backends in a throwaway home, its output collected.
class AppShell : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            GTEST_SKIP() << "needs an X display (the test command provides one)";
        }
    }
    void TearDown() override {
        for (QProcess* process : {&app, &second}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }

    void start(QProcess& process, const QStringList& arguments = {}) {
        process.setProcessEnvironment(applicationEnvironment(home.path(), "linux"));
        process.start(MIVO_BINARY, arguments);
        ASSERT_TRUE(process.waitForStarted(10000));
    }

    QString rulesFile() const { return QDir(home.path()).filePath("data/Mivo/Rules/rules.json"); }

    QTemporaryDir home;
    QProcess app;
    QProcess second;
    QString output;
};

TEST_F(AppShell, SigtermAfterArmingSavesAndLeavesTheRulesFileAsItWas) {
    RuleFile file;
    file.schemaVersion = RuleFile::kSupportedSchemaVersion;
    file.rules = {validRule(10), validRule(20)};
    const QByteArray bytes = encodeRuleFile(file);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(rulesFile()).absolutePath()));
    QFile out(rulesFile());
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();

    start(app);
    ASSERT_TRUE(waitForOutput(app, output, "Armed ")) << output.toStdString();
    app.terminate();
    ASSERT_TRUE(app.waitForFinished(15000));
    output += QString::fromUtf8(app.readAllStandardError()) + QString::fromUtf8(app.readAllStandardOutput());
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("Quit with exit code 0")) << output.toStdString();

    QFile in(rulesFile());
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_EQ(in.readAll(), bytes);
}

TEST_F(AppShell, ASecondStartExitsAndTheFirstStaysTheOnlyOne) {
    start(app);
    ASSERT_TRUE(waitForOutput(app, output, "Listening for script commands")) << output.toStdString();
    ASSERT_TRUE(waitFor([this] { return mainWindowIsViewable(app.processId()); }))
        << "the main window titled \"Mivo\" never appeared";

    // The running Mivo takes the hand-over.
    // A sanitized start on a loaded machine can take many seconds of its own.
    start(second);
    ASSERT_TRUE(second.waitForFinished(45000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_FALSE(QString::fromUtf8(second.readAllStandardOutput()).contains("Mivo is already running."));

    // A running Mivo that does not answer: the second start says so and still leaves.
    ::kill(static_cast<pid_t>(app.processId()), SIGSTOP);
    QProcess third;
    start(third);
    const bool thirdFinished = third.waitForFinished(45000);
    ::kill(static_cast<pid_t>(app.processId()), SIGCONT);
    ASSERT_TRUE(thirdFinished);
    EXPECT_EQ(third.exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(third.readAllStandardOutput()).contains("Mivo is already running."));

    EXPECT_EQ(app.state(), QProcess::Running);
    EXPECT_TRUE(mainWindowIsViewable(app.processId()));
}

} // namespace
} // namespace mivo::test
