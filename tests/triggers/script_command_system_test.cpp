#include "platform/linux/dbus_script_command_listener.h"
#include "triggers/script_trigger_engine_fixture.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <thread>

namespace mivo::test {
namespace {

/// The engine with the real listener on the test's private session bus; `mivo trigger` runs as
/// a child process.
class ScriptCommandSystemTest : public ScriptTriggerEngineFixture {
protected:
    struct VerbResult {
        int exitCode = -1;
        QString standardError;
        qint64 pid = 0;
    };

    void SetUp() override {
        if (!QDBusConnection::sessionBus().isConnected()) {
            GTEST_SKIP() << "no session bus";
        }
        listener.setCommandHandler(scriptCommandHandler(dispatcher));
    }

    void claim() {
        listener.attachBus(QDBusConnection::sessionBus());
        ASSERT_EQ(runTask(listener.claimName()), ScriptCommandListener::NameClaim::obtained);
    }

    /// Runs the verb while this process's loop answers it and the engine's time moves on.
    VerbResult trigger(const QStringList& arguments) {
        QProcess process;
        process.start(QStringLiteral(MIVO_BINARY), QStringList{QStringLiteral("trigger")} + arguments);
        VerbResult result;
        EXPECT_TRUE(process.waitForStarted(5000));
        result.pid = process.processId();
        EXPECT_TRUE(detail::spinUntil(
            [&] {
                clock.advance(1ms);
                return process.state() == QProcess::NotRunning;
            },
            15000ms));
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.standardError = QString::fromUtf8(process.readAllStandardError());
        return result;
    }

    struct OpenUrlsReply {
        /// The error's name; empty when the call was accepted.
        QString name;
        QString message;
    };

    /// `count` links handed over by another process, as a second start would (the system Python
    /// has the bus module).
    OpenUrlsReply callOpenUrls(int count) {
        QProcess process;
        process.start(
            QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import dbus, sys\n"
                            "bus = dbus.SessionBus()\n"
                            "mivo = bus.get_object('app.mivo.Mivo', '/app/mivo/Mivo')\n"
                            "urls = dbus.Array(['mivo://open/x'] * int(sys.argv[1]), signature='s')\n"
                            "try:\n"
                            "    mivo.OpenUrls(urls, dbus_interface='app.mivo.Mivo')\n"
                            "except dbus.DBusException as e:\n"
                            "    print(e.get_dbus_name())\n"
                            "    print(e.get_dbus_message())\n"),
             QString::number(count)});
        EXPECT_TRUE(detail::spinUntil([&] { return process.state() == QProcess::NotRunning; }, 15000ms));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).trimmed().split(u'\n');
        return {lines.value(0), lines.value(1)};
    }

    /// One call of `method` whose one text argument is `bytes` long: the payload of a Trigger, or
    /// one link of OpenUrls.
    OpenUrlsReply callWithText(const QString& method, qsizetype bytes) {
        QProcess process;
        process.start(
            QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import dbus, sys\n"
                            "mivo = dbus.SessionBus().get_object('app.mivo.Mivo', '/app/mivo/Mivo')\n"
                            "text = 'x' * int(sys.argv[2])\n"
                            "try:\n"
                            "    if sys.argv[1] == 'Trigger':\n"
                            "        mivo.Trigger('shell', '', text, dbus_interface='app.mivo.Mivo')\n"
                            "    else:\n"
                            "        mivo.OpenUrls([text], dbus_interface='app.mivo.Mivo')\n"
                            "except dbus.DBusException as e:\n"
                            "    print(e.get_dbus_name())\n"
                            "    print(e.get_dbus_message())\n"),
             method, QString::number(bytes)});
        EXPECT_TRUE(detail::spinUntil([&] { return process.state() == QProcess::NotRunning; }, 60000ms));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).trimmed().split(u'\n');
        return {lines.value(0), lines.value(1)};
    }

    DBusScriptCommandListener listener{clock};
    AutomationRule first = shellRule(QStringLiteral("First"));
    AutomationRule second = shellRule(QStringLiteral("Second"));
};

TEST_F(ScriptCommandSystemTest, TheVerbStartsTheNamedRuleWithItsPayloadAndCaller) {
    claim();
    arm({first, second});
    const auto result = trigger(
        {QStringLiteral("--kind"), QStringLiteral("shell"), QStringLiteral("--payload"),
         QStringLiteral(R"({"a": 2.5, "b": 3.0, "c": [1, "x"]})"), first.id.toString(QUuid::WithoutBraces)});
    ASSERT_EQ(result.exitCode, 0) << result.standardError.toStdString();

    const auto runs = runsAfter(1);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].ruleID, first.id);
    const auto& values = runs[0].event.payload.values;
    EXPECT_EQ(values.at(QStringLiteral("trigger.script.shell.a")), RuleComponentValue::number(2.5));
    EXPECT_EQ(values.at(QStringLiteral("trigger.script.shell.b")), RuleComponentValue::integer(3));
    EXPECT_EQ(values.at(QStringLiteral("trigger.script.shell.c")),
              RuleComponentValue::stringList({QStringLiteral("1"), QStringLiteral("x")}));
    EXPECT_EQ(runs[0].event.diagnosticDetails.at(QStringLiteral("caller")),
              RuleLoggerLoggedValue::object(
                  {{QStringLiteral("processID"), RuleLoggerLoggedValue::integer(result.pid)}}));
}

TEST_F(ScriptCommandSystemTest, PayloadsPastTheBoundsAreRefusedAndRunNothing) {
    claim();
    arm({first, second});
    QString deep = QStringLiteral("1");
    for (int level = 0; level < 9; ++level) {
        deep = QStringLiteral("{\"a\":%1}").arg(deep);
    }
    const QString large = QStringLiteral("{\"a\":\"%1\"}").arg(QString(70 * 1024, u'x'));
    const QString id = first.id.toString(QUuid::WithoutBraces);
    // A parameter goes to every shell rule: it has the payload's bound.
    const QString largeParameter = QString(64 * 1024 + 1, u'x');
    const struct {
        QString payload;
        QString parameter;
    } cases[] = {{deep, id}, {large, id}, {QStringLiteral("{\"a\":"), id}, {QString(), largeParameter}};
    for (const auto& c : cases) {
        const auto result = trigger({QStringLiteral("--kind"), QStringLiteral("shell"),
                                     QStringLiteral("--payload"), c.payload, c.parameter});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.standardError.count(u'\n'), 1) << result.standardError.toStdString();
    }
    EXPECT_TRUE(runsAfter(0).empty());
}

TEST_F(ScriptCommandSystemTest, WithoutAListenerTheVerbExitsWithOne) {
    const auto result = trigger({QStringLiteral("--kind"), QStringLiteral("python"), QStringLiteral("x")});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.standardError.contains(QStringLiteral("not running")))
        << result.standardError.toStdString();
    EXPECT_FALSE(sendOpenUrls({}, 5000ms));
}

TEST_F(ScriptCommandSystemTest, AMivoThatDoesNotAnswerInTimeIsToldApartFromNone) {
    claim();
    arm({first});
    // This process's loop stands still while the verb waits: the listener holds the name and
    // does not answer.
    QProcess process;
    process.start(QStringLiteral(MIVO_BINARY),
                  {QStringLiteral("trigger"), QStringLiteral("--kind"), QStringLiteral("shell"),
                   first.id.toString(QUuid::WithoutBraces)});
    ASSERT_TRUE(process.waitForStarted(5000));
    // While it waits, the verb has loaded only what a bus call needs: no toolkit, whose loading
    // would cost a caller tens of milliseconds. (It speaks to a unix socket itself, and loads
    // libdbus only where the bus wants what its own client does not speak.)
    QThread::msleep(500);
    QFile maps(QStringLiteral("/proc/%1/maps").arg(process.processId()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    EXPECT_FALSE(mapped.contains("libQt6")) << mapped.toStdString();
    ASSERT_TRUE(process.waitForFinished(30000));
    const QString standardError = QString::fromUtf8(process.readAllStandardError());
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_EQ(standardError, QStringLiteral("mivo trigger: Mivo did not answer within 10 seconds.\n"));
}

TEST_F(ScriptCommandSystemTest, AClaimPastItsBoundIsAbandoned) {
    TaskProbe<ScriptCommandListener::NameClaim> claiming(listener.claimName(2s));
    clock.advance(2s);
    ASSERT_TRUE(claiming.done());
    EXPECT_EQ(claiming.value(), ScriptCommandListener::NameClaim::unavailable);
    // The bus coming up afterwards does not take the name behind the caller's back.
    listener.attachBus(QDBusConnection::sessionBus());
    detail::spinUntil([] { return false; }, 300ms);
    EXPECT_FALSE(
        QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("app.mivo.Mivo")));
}

TEST_F(ScriptCommandSystemTest, OpenUrlsHandsTheLinksOnWithinTheLimits) {
    QList<QStringList> received;
    listener.setOpenUrlsHandler([&](QStringList urls) { received.append(urls); }, [] { return 0; });
    claim();
    const auto call = [&](int count) {
        return callOpenUrls(count).name;
    };
    EXPECT_EQ(call(2), QString());
    EXPECT_EQ(call(0), QString());
    EXPECT_EQ(call(17), QStringLiteral("app.mivo.Mivo.Error.Refused"));
    const QString link = QStringLiteral("mivo://open/x");
    EXPECT_EQ(received, (QList<QStringList>{{link, link}, {}}));
}

// Links are held until their receiver takes them up (the import takes one at a time and holds
// the rest while the user answers); however often others call, no more than 64 wait.
TEST_F(ScriptCommandSystemTest, OpenUrlsRefusesLinksBeyondTheSixtyFourThatMayWait) {
    QStringList waiting;
    listener.setOpenUrlsHandler([&](QStringList urls) { waiting.append(urls); },
                                [&] { return waiting.size(); });
    claim();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(callOpenUrls(16).name, QString());
    }
    ASSERT_EQ(waiting.size(), 64);
    const OpenUrlsReply refused = callOpenUrls(1);
    EXPECT_EQ(refused.name, QStringLiteral("app.mivo.Mivo.Error.Refused"));
    EXPECT_TRUE(refused.message.contains(QStringLiteral("at most 64 can wait")))
        << refused.message.toStdString();
    EXPECT_EQ(callOpenUrls(0).name, QString()); // the window alone
    EXPECT_EQ(waiting.size(), 64);

    // Once links are taken up, as many may come again.
    waiting.remove(0, 10);
    EXPECT_EQ(callOpenUrls(11).name, QStringLiteral("app.mivo.Mivo.Error.Refused"));
    EXPECT_EQ(callOpenUrls(10).name, QString());
    EXPECT_EQ(waiting.size(), 64);
}

// A call far past the bounds is refused as it arrives, with the bound it broke, and the
// interface answers the next call as before (the bus library stops reading while it holds
// 63 MiB of calls, and once stayed stopped).
TEST_F(ScriptCommandSystemTest, ACallOfSixtyFourMebibytesIsRefusedAndTheNextIsAnswered) {
    QList<QStringList> received;
    listener.setOpenUrlsHandler([&](QStringList urls) { received.append(urls); }, [] { return 0; });
    claim();
    arm({first});
    constexpr qsizetype kMebibyte = 1024 * 1024;
    const struct {
        QString method;
        qsizetype bytes;
        QString refusal;
    } cases[] = {
        {QStringLiteral("Trigger"), 64 * kMebibyte, QStringLiteral("The payload is larger than 64 KiB.")},
        // An array the bus carries holds at most 64 MiB.
        {QStringLiteral("OpenUrls"), 64 * kMebibyte - 1024, QStringLiteral("A link is longer than 8 KiB.")}};
    for (const auto& c : cases) {
        const OpenUrlsReply reply = callWithText(c.method, c.bytes);
        EXPECT_EQ(reply.name, QStringLiteral("app.mivo.Mivo.Error.Refused")) << c.method.toStdString();
        EXPECT_EQ(reply.message, c.refusal) << c.method.toStdString();
        const auto result = trigger(
            {QStringLiteral("--kind"), QStringLiteral("shell"), first.id.toString(QUuid::WithoutBraces)});
        EXPECT_EQ(result.exitCode, 0) << c.method.toStdString() << ": " << result.standardError.toStdString();
        EXPECT_EQ(runsAfter(1).size(), 1u) << c.method.toStdString();
        EXPECT_EQ(callOpenUrls(1).name, QString()) << c.method.toStdString();
    }
    EXPECT_EQ(received.size(), 2);
}

// A second start hands over what one call cannot hold: up to 64 links in calls of 16, and tells
// the running Mivo how many it could not, which Mivo shows as one message.
TEST_F(ScriptCommandSystemTest, AHandOverSendsUpToSixtyFourLinksAndReportsTheRest) {
    QStringList waiting;
    QList<std::pair<qsizetype, qsizetype>> reported;
    listener.setOpenUrlsHandler([&](QStringList urls) { waiting.append(urls); },
                                [&] { return waiting.size(); });
    listener.setUnopenedUrlsHandler([&](qsizetype pastWaiting, qsizetype tooLong) {
        reported.append({pastWaiting, tooLong});
    });
    claim();
    const QString link = QStringLiteral("mivo://open/x");
    const QString longLink = QStringLiteral("mivo://open/") + QString(100 * 1024, u'x');
    using End = LinkHandOver::End;
    const struct {
        QStringList links;
        /// Links waiting already.
        qsizetype before;
        End end;
        qsizetype taken;
        std::optional<std::pair<qsizetype, qsizetype>> report;
        const char* problem;
    } cases[] = {
        {QStringList(17, link), 0, End::delivered, 17, std::nullopt, ""},
        {QStringList(100, link), 0, End::partlyRefused, 64, std::pair<qsizetype, qsizetype>{36, 0},
         "Mivo took 64 of the 100 links; 36 are past the 64 that may wait to be imported."},
        {QStringList{longLink}, 0, End::partlyRefused, 0, std::pair<qsizetype, qsizetype>{0, 1},
         "Mivo took none of the 1 links; 1 is longer than 8 KiB."},
        {QStringList(20, link) + QStringList{longLink}, 50, End::partlyRefused, 0,
         std::pair<qsizetype, qsizetype>{20, 1},
         "Mivo took none of the 21 links; 20 were refused: 50 links are waiting to be opened already, and "
         "at most 64 can wait; try again once Mivo has taken them up; 1 is longer than 8 KiB."},
    };
    for (const auto& c : cases) {
        const std::string asked =
            std::to_string(c.links.size()) + " links, " + std::to_string(c.before) + " waiting";
        waiting = QStringList(c.before, link);
        reported.clear();
        std::optional<LinkHandOver> handOver;
        std::thread second([&] { handOver = handOverLinks(c.links, 10s); });
        // This loop answers the calls meanwhile.
        EXPECT_TRUE(detail::spinUntil([&] { return handOver.has_value(); }, 15000ms)) << asked;
        second.join();
        ASSERT_TRUE(handOver) << asked;
        EXPECT_EQ(handOver->end, c.end) << asked << ": " << handOver->problem.toStdString();
        EXPECT_EQ(handOver->taken, c.taken) << asked;
        EXPECT_EQ(handOver->problem, QString::fromUtf8(c.problem)) << asked;
        EXPECT_EQ(waiting.size(), c.before + c.taken) << asked;
        EXPECT_TRUE(detail::spinUntil([&] { return reported.size() == (c.report ? 1 : 0); }, 5000ms))
            << asked;
        if (c.report) {
            EXPECT_EQ(reported.value(0), *c.report) << asked;
        }
    }
}

// The verb says what became of the command and exits with it; a rule that starts is not waited
// for.
TEST_F(ScriptCommandSystemTest, TheVerbSaysWhyANamedRuleDidNotStart) {
    listener.setCommandHandler(scriptCommandHandler(dispatcher, [this](const ScriptCommand& command) {
        return [](ScriptCommandOutcome outcome) -> QCoro::Task<ScriptCommandOutcome> {
            co_return outcome;
        }(scriptCommandOutcome(engine->runtime(), store, command));
    }));
    claim();
    const AutomationRule disabled = shellRule(QStringLiteral("Off"), false);
    arm({first, disabled});
    const struct {
        QString parameter;
        int exitCode;
        QString said;
        std::size_t runs;
    } cases[] = {
        {first.id.toString(QUuid::WithoutBraces), 0, QString(), 1},
        {disabled.id.toString(QUuid::WithoutBraces), 4,
         QStringLiteral("mivo trigger: The rule \u201cOff\u201d is disabled.\n"), 0},
        {QStringLiteral("0B1F2C3D-4E5F-4061-8172-93A4B5C6D7E8"), 3,
         QStringLiteral("mivo trigger: No rule has the id 0B1F2C3D-4E5F-4061-8172-93A4B5C6D7E8.\n"), 0},
    };
    for (const auto& c : cases) {
        const auto result = trigger({QStringLiteral("--kind"), QStringLiteral("shell"), c.parameter});
        EXPECT_EQ(result.exitCode, c.exitCode) << c.parameter.toStdString();
        EXPECT_EQ(result.standardError, c.said) << c.parameter.toStdString();
        EXPECT_EQ(runsAfter(c.runs).size(), c.runs) << c.parameter.toStdString();
    }
}

} // namespace
} // namespace mivo::test
