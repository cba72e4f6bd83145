#include "app_process_support.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace mivo::test {

namespace {

struct Answer {
    int exitCode = -1;
    QString standardOutput;
    QString standardError;
};

/// Runs the built `mivo` with `arguments`; a start that does not end within 20 s is killed and
/// reads as exit code -1.
Answer runMivo(const QProcessEnvironment& env, const QStringList& arguments) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(MIVO_BINARY, arguments);
    Answer answer;
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
    } else if (process.exitStatus() == QProcess::NormalExit) {
        answer.exitCode = process.exitCode();
    }
    answer.standardOutput = QString::fromUtf8(process.readAllStandardOutput());
    answer.standardError = QString::fromUtf8(process.readAllStandardError());
    return answer;
}

TEST(CommandLine, HelpAndVersionAnswerWithOrWithoutADisplayAndStartNothing) {
    QTemporaryDir home;
    const QProcessEnvironment withDisplay = applicationEnvironment(home.path(), "linux");
    QProcessEnvironment withoutDisplay = withDisplay;
    withoutDisplay.remove(QStringLiteral("DISPLAY"));
    withoutDisplay.remove(QStringLiteral("WAYLAND_DISPLAY"));
    const struct {
        QStringList arguments;
        /// What the standard output must match.
        const char* printed;
    } cases[] = {
        {{QStringLiteral("--help")}, R"(^Usage: mivo .*--version)"},
        {{QStringLiteral("-h")}, R"(^Usage: mivo )"},
        {{QStringLiteral("--version")}, R"(^mivo \d+\.\d+\.\d+\n$)"},
        {{QStringLiteral("-v")}, R"(^mivo \d+\.\d+\.\d+\n$)"},
        // Named as typed, not by the folders it was found in; only the kinds that run here.
        {{QStringLiteral("trigger"), QStringLiteral("--help")},
         R"(^Usage: mivo \[options\] trigger .*--kind <kind> +shell or python\..*--payload)"},
    };
    for (const QProcessEnvironment& env : {withDisplay, withoutDisplay}) {
        for (const auto& c : cases) {
            const Answer answer = runMivo(env, c.arguments);
            const std::string asked = c.arguments.join(u' ').toStdString();
            EXPECT_EQ(answer.exitCode, 0) << asked << ": " << answer.standardError.toStdString();
            const QRegularExpression printed(QString::fromUtf8(c.printed),
                                             QRegularExpression::DotMatchesEverythingOption);
            EXPECT_TRUE(printed.match(answer.standardOutput).hasMatch())
                << asked << ": " << answer.standardOutput.toStdString();
            EXPECT_TRUE(answer.standardError.isEmpty())
                << asked << ": " << answer.standardError.toStdString();
            EXPECT_FALSE(answer.standardOutput.contains(QStringLiteral("apple-script"))) << asked;
        }
    }
    // A kind that has no counterpart here is refused before anything is sent.
    const Answer refused = runMivo(withoutDisplay, {QStringLiteral("trigger"), QStringLiteral("--kind"),
                                                    QStringLiteral("apple-script"), QStringLiteral("rule")});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.standardError,
              QString::fromUtf8("mivo trigger: Unknown kind “apple-script”; use shell or python.\n"));
    // The verb reads its arguments as the application reads options; what is wrong is said in
    // one line, and without a bus nothing is sent.
    QProcessEnvironment withoutBus = withoutDisplay;
    withoutBus.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    const struct {
        QStringList arguments;
        const char* said;
    } verbCases[] = {
        {{QStringLiteral("--kind")}, "Missing value after '--kind'."},
        {{QStringLiteral("--kind=shell"), QStringLiteral("--colour")}, "Unknown option 'colour'."},
        {{QStringLiteral("-xh")}, "Unknown option 'x'."},
        {{QStringLiteral("--help=yes")}, "Unexpected value after '--help'."},
        {{QStringLiteral("--kind"), QStringLiteral("shell"), QStringLiteral("a"), QStringLiteral("b")},
         "Give at most one parameter."},
        {{QStringLiteral("rule")}, "Give --kind shell or python."},
        {{QStringLiteral("--kind=python"), QStringLiteral("--payload"), QStringLiteral("{}"),
          QStringLiteral("--"), QStringLiteral("-rule")},
         "Mivo is not running on the session bus."},
    };
    for (const auto& c : verbCases) {
        const Answer answer = runMivo(withoutBus, QStringList{QStringLiteral("trigger")} + c.arguments);
        const std::string asked = c.arguments.join(u' ').toStdString();
        EXPECT_EQ(answer.exitCode, 1) << asked;
        EXPECT_EQ(answer.standardError, QStringLiteral("mivo trigger: %1\n").arg(QString::fromUtf8(c.said)))
            << asked;
        EXPECT_TRUE(answer.standardOutput.isEmpty()) << asked;
    }
    // Nothing of the application was started: no folder of its own was made.
    EXPECT_FALSE(QDir(home.path()).exists(QStringLiteral("data/Mivo")));
}

} // namespace

} // namespace mivo::test
