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

// A start with far more links than may wait: the rest are refused with one line, and the links
// are taken one per turn of the loop, so that neither the window nor a quit waits for them.
TEST_F(AppShell, AStartWithTwentyThousandLinksOpensItsWindowAndQuitsOnSigterm) {
    // Not a gallery's: each fails as it is taken up.
    start(app, QStringList(20'000, QStringLiteral("mivo://import/?url=https://elsewhere.test/a.mivo")));
    ASSERT_TRUE(waitForOutput(app, output, "Refused 19936 links past the 64 that may wait to be imported"))
        << output.toStdString();
    ASSERT_TRUE(waitForOutput(app, output, "Armed ")) << output.toStdString();
    ASSERT_TRUE(waitFor([this] { return mainWindowIsViewable(app.processId()); }))
        << "the main window titled \"Mivo\" never appeared";
    app.terminate();
    ASSERT_TRUE(app.waitForFinished(15000));
    output += QString::fromUtf8(app.readAllStandardError()) + QString::fromUtf8(app.readAllStandardOutput());
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0) << output.toStdString();
    EXPECT_EQ(output.count(QStringLiteral("Refused 19936 links")), 1);
}

// Another program hands over 20,000 links that fail, each in a call of its own, as fast as the
// bus takes them: Mivo takes them up as it can, refuses those that cannot wait, and a quit in
// the middle of the burst ends it.
TEST_F(AppShell, AQuitDuringABurstOfFailingLinksEndsMivo) {
    start(app);
    ASSERT_TRUE(waitForOutput(app, output, "Listening for script commands")) << output.toStdString();
    QProcess burst;
    burst.setProcessEnvironment(applicationEnvironment(home.path(), "linux"));
    burst.start(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import dbus, dbus.mainloop.glib, sys\n"
                        "from gi.repository import GLib\n"
                        "dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)\n"
                        "mivo = dbus.SessionBus().get_object('app.mivo.Mivo', '/app/mivo/Mivo', "
                        "introspect=False)\n"
                        "for i in range(20000):\n"
                        "    mivo.OpenUrls(['mivo://import/?url=https://elsewhere.test/%d' % i],\n"
                        "                  dbus_interface='app.mivo.Mivo', timeout=600,\n"
                        "                  reply_handler=lambda: None, error_handler=lambda e: None)\n"
                        "print('sent', flush=True)\n"
                        "GLib.MainLoop().run()\n")});
    ASSERT_TRUE(burst.waitForStarted(10000));
    QString sent;
    ASSERT_TRUE(waitForOutput(burst, sent, "sent")) << sent.toStdString();
    // Mivo is in the middle of it.
    ASSERT_TRUE(waitForOutput(app, output, "import failed")) << output.toStdString();
    app.terminate();
    const bool ended = app.waitForFinished(15000);
    burst.kill();
    burst.waitForFinished(5000);
    ASSERT_TRUE(ended);
    output += QString::fromUtf8(app.readAllStandardError()) + QString::fromUtf8(app.readAllStandardOutput());
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
    EXPECT_TRUE(output.contains("Quit with exit code 0"));
}

} // namespace
} // namespace mivo::test
