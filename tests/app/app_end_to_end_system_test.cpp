#include "actions/scripts/shell_script_test_support.h"
#include "app_process_support.h"
#include "model/catalog/rule_component_catalog.h"
#include "model/catalog/trigger_keys.h"
#include "model/configurations/rule_text_composition.h"
#include "platform/private_system_bus.h"
#include "platform/sim/simulated_platform.h"
#include "storage/rule_file_coding.h"
#include "support/accessibility_registry.h"
#include "support/gtk_entry.h"
#include "support/rule_node_builder.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace mivo::test {

namespace {

// How long a started `mivo` may take to finish: the bound ends only a wait that would never
// end, and a sanitized start on a loaded machine may take most of a minute.
constexpr int kProcessLimitMs = 90000;

/// One search for a window of `pid` titled `title` that keeps looking from its start until the
/// window is shown: a look now and then may miss a window that stays only a few seconds when a
/// loaded machine spaces the looks far apart.
class WindowSearch {
public:
    WindowSearch(qint64 pid, const QString& title)
        : m_arguments{"search", "--sync",
                      "--all",  "--onlyvisible",
                      "--pid",  QString::number(pid),
                      "--name", u'^' + QRegularExpression::escape(title) + u'$'} {
        start();
    }
    ~WindowSearch() {
        if (m_search.state() != QProcess::NotRunning) {
            m_search.kill();
            m_search.waitForFinished();
        }
    }

    /// Whether the window was shown by the time `timeoutMs` pass.
    bool found(int timeoutMs) {
        const QDeadlineTimer deadline(timeoutMs);
        while (m_search.waitForFinished(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 0)))) {
            if (!m_search.readAllStandardOutput().trimmed().isEmpty()) {
                return true;
            }
            // A window that went away while the search read it ends the search with an X error:
            // search again.
            if (deadline.hasExpired()) {
                return false;
            }
            start();
        }
        return false;
    }

private:
    void start() {
        m_search.start("xdotool", m_arguments);
        m_search.waitForStarted();
    }

    QStringList m_arguments;
    QProcess m_search;
};

/// The texts of every array named `name` anywhere in `value`.
QStringList namesUnder(const QJsonValue& value, const char* name) {
    QStringList found;
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (it.key() == QLatin1String(name) && it.value().isArray()) {
                for (const QJsonValue& item : it.value().toArray()) {
                    found.append(item.toString());
                }
            } else {
                found += namesUnder(it.value(), name);
            }
        }
    } else if (value.isArray()) {
        for (const QJsonValue& item : value.toArray()) {
            found += namesUnder(item, name);
        }
    }
    return found;
}

/// The built `mivo` on the real backends arms stored rules and runs one from a script
/// command (`mivo trigger`).
class AppEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            GTEST_SKIP() << "needs an X display (the test command provides one)";
        }
    }
    void TearDown() override {
        if (app.state() != QProcess::NotRunning) {
            app.kill();
            app.waitForFinished(5000);
        }
    }

    AutomationRule rule(const char* trigger, const QString& script) {
        RuleComponentInstance action =
            *catalog.newInstance(RuleComponentKey(QStringLiteral("action.run-shell-script")));
        action.configuration.values.insert_or_assign(QStringLiteral("script"), textScript(script));
        return rule(trigger, std::move(action));
    }

    AutomationRule rule(const char* trigger, RuleComponentInstance action) {
        AutomationRule made;
        made.id = QUuid::createUuid();
        made.title = QString::fromLatin1(trigger);
        made.metadata.createdAt = QDateTime(QDate(2026, 1, 1), QTime(9, 0), Qt::UTC);
        made.metadata.updatedAt = made.metadata.createdAt;
        made.ruleData = ruleNode(QUuid::createUuid(), RuleNodeKind::trigger,
                                 {*catalog.newInstance(RuleComponentKey(QString::fromLatin1(trigger)))},
                                 {ruleNode(QUuid::createUuid(), RuleNodeKind::action, {action})});
        return made;
    }

    /// The lines of a JSON Lines file under the test's home, each read as an object.
    QList<QJsonObject> jsonLines(const char* path) const {
        QFile file(QDir(home.path()).filePath(QString::fromLatin1(path)));
        QList<QJsonObject> lines;
        if (file.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : file.readAll().split('\n')) {
                lines.append(QJsonDocument::fromJson(line).object());
            }
        }
        return lines;
    }

    /// The run entries of `ruleID` in the execution log.
    QList<QJsonObject> loggedEntries(const QUuid& ruleID) const {
        QList<QJsonObject> entries;
        for (const QJsonObject& entry : jsonLines("data/Mivo/Logs/logs.jsonl")) {
            if (QUuid::fromString(entry["rule"].toObject()["id"].toString()) == ruleID) {
                entries.append(entry);
            }
        }
        return entries;
    }

    /// The run entries of `ruleID` in the execution log, by event type.
    QStringList loggedEvents(const QUuid& ruleID) const {
        QStringList events;
        for (const QJsonObject& entry : loggedEntries(ruleID)) {
            events.append(entry["execution"].toObject()["type"].toString());
        }
        return events;
    }

    /// The events tracked in the analytics file.
    QStringList trackedEvents() const {
        QStringList events;
        for (const QJsonObject& line : jsonLines("data/Mivo/analytics.jsonl")) {
            events.append(line["event"].toString());
        }
        return events;
    }

    /// Runs `mivo` with `arguments` beside the running one; its exit code.
    int runSecondStart(const QProcessEnvironment& env, const QStringList& arguments) {
        QProcess second;
        second.setProcessEnvironment(env);
        second.start(MIVO_BINARY, arguments);
        if (!second.waitForFinished(kProcessLimitMs)) {
            second.kill();
            second.waitForFinished();
            return -1;
        }
        return second.exitCode();
    }

    /// Writes `rules` as the stored rules file; its bytes.
    QByteArray storeRules(std::vector<AutomationRule> rules) {
        RuleFile file;
        file.schemaVersion = RuleFile::kSupportedSchemaVersion;
        file.rules = std::move(rules);
        const QString path = QDir(home.path()).filePath("data/Mivo/Rules/rules.json");
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile out(path);
        const QByteArray bytes = encodeRuleFile(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
        return bytes;
    }

    SimulatedPlatform sim;
    RuleComponentCatalog catalog = RuleComponentCatalog::forPlatform(sim.platform);
    QTemporaryDir home;
    QProcess app;
    QString output;
};

TEST_F(AppEndToEnd, ArmsTheStoredRulesAndRunsOneFromAScriptCommand) {
    const AutomationRule first = rule(TriggerKeys::scriptShell.data(), QStringLiteral("true"));
    const AutomationRule second = rule(TriggerKeys::scriptShell.data(), QStringLiteral("true"));
    const AutomationRule appearance =
        rule(TriggerKeys::systemAppearanceChanged.data(), QStringLiteral("true"));
    RuleFile file;
    file.schemaVersion = RuleFile::kSupportedSchemaVersion;
    file.rules = {first, second, appearance};
    const QString rules = QDir(home.path()).filePath("data/Mivo/Rules/rules.json");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(rules).absolutePath()));
    QFile out(rules);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    const QByteArray bytes = encodeRuleFile(file);
    out.write(bytes);
    out.close();

    // Telemetry on, so the import's outcome is written down.
    ASSERT_TRUE(QDir().mkpath(QDir(home.path()).filePath("config/Mivo")));
    QFile settings(QDir(home.path()).filePath("config/Mivo/Mivo.conf"));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[General]\ntelemetryOptIn=true\n");
    settings.close();

    // The desktop portal's settings, light until told otherwise.
    QProcess portal;
    portal.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(MIVO_TEST_SOURCE_DIR "/portal_stand_in.py")});
    QString portalOutput;
    ASSERT_TRUE(waitForOutput(portal, portalOutput, "ready")) << portalOutput.toStdString();
    const auto stopPortal = qScopeGuard([&] {
        portal.closeWriteChannel();
        if (!portal.waitForFinished(5000)) {
            portal.kill();
            portal.waitForFinished();
        }
    });

    const QProcessEnvironment env = applicationEnvironment(home.path(), "linux");
    app.setProcessEnvironment(env);
    app.start(MIVO_BINARY, {});
    ASSERT_TRUE(waitForOutput(app, output, "Armed 3 rules")) << output.toStdString();
    // A script-command rule counts as armed once the bus name is held: `mivo trigger` reaches it.
    EXPECT_TRUE(output.indexOf(u"Listening for script commands") >= 0 &&
                output.indexOf(u"Listening for script commands") < output.indexOf(u"Armed 3 rules"))
        << output.toStdString();

    QProcess trigger;
    trigger.setProcessEnvironment(env);
    trigger.start(MIVO_BINARY, {"trigger", "--kind", "shell", first.id.toString(QUuid::WithoutBraces)});
    ASSERT_TRUE(trigger.waitForFinished(kProcessLimitMs));
    EXPECT_EQ(trigger.exitCode(), 0) << trigger.readAllStandardError().toStdString();
    ASSERT_TRUE(waitFor([&] { return loggedEvents(first.id).contains("execution_finished"); }));
    const QStringList events = loggedEvents(first.id);
    EXPECT_TRUE(events.contains("execution_started"));
    EXPECT_TRUE(events.contains("trigger_received"));
    EXPECT_TRUE(loggedEvents(second.id).isEmpty());

    // The desktop turns dark: the appearance rule runs once, with the appearance in its payload.
    portal.write("dark\n");
    portal.waitForBytesWritten(5000);
    ASSERT_TRUE(waitFor([&] { return loggedEvents(appearance.id).contains("execution_finished"); }))
        << output.toStdString();
    // Once: a later change's run is logged after any second run the first change could start.
    portal.write("light\n");
    portal.waitForBytesWritten(5000);
    ASSERT_TRUE(waitFor([&] { return loggedEvents(appearance.id).count("execution_finished") == 2; }))
        << output.toStdString();
    EXPECT_EQ(loggedEvents(appearance.id).count("execution_started"), 2);
    QStringList payloadKeys;
    for (const QJsonObject& entry : loggedEntries(appearance.id)) {
        payloadKeys += namesUnder(entry, "payloadKeys");
    }
    EXPECT_TRUE(payloadKeys.contains("trigger.system.appearance-changed.appearance"))
        << payloadKeys.join(", ").toStdString();

    // An import link handed over by a second start is refused, and that is tracked.
    EXPECT_EQ(runSecondStart(env, {"mivo://import/?url=https://x.test/rule-gallery/rules/a.mivo"}), 0);
    EXPECT_TRUE(waitFor([&] { return trackedEvents().contains("Rule Import - Failed"); }))
        << trackedEvents().join(", ").toStdString();

    EXPECT_EQ(runSecondStart(env, {}), 0);
    EXPECT_EQ(app.state(), QProcess::Running);

    app.terminate();
    ASSERT_TRUE(app.waitForFinished(kProcessLimitMs));
    EXPECT_EQ(app.exitCode(), 0);
    QFile in(rules);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_EQ(in.readAll(), bytes);
}

// A script past the 128 KiB one argument holds, started by a script command, runs in full with
// "mivo" as $0 in the application's working folder.
TEST_F(AppEndToEnd, AScriptOfAMebibyteRunsFromAScriptCommand) {
    const QString ran = QDir(home.path()).filePath("ran");
    QString script;
    const QString comment = QStringLiteral("# ") + QString(77, u'x') + u'\n';
    while (script.size() < (1 << 20) - 200) {
        script += comment;
    }
    script += QStringLiteral("printf '%s|%s|%s' \"$0\" \"$#\" \"$PWD\" > '%1'\n").arg(ran);
    ASSERT_GT(script.toUtf8().size(), 1000000);
    const AutomationRule longRule = rule(TriggerKeys::scriptShell.data(), script);
    storeRules({longRule});

    const QProcessEnvironment env = applicationEnvironment(home.path(), "linux");
    app.setProcessEnvironment(env);
    app.start(MIVO_BINARY, {});
    ASSERT_TRUE(waitForOutput(app, output, "Armed 1 rules")) << output.toStdString();
    QProcess trigger;
    trigger.setProcessEnvironment(env);
    trigger.start(MIVO_BINARY, {"trigger", "--kind", "shell", longRule.id.toString(QUuid::WithoutBraces)});
    ASSERT_TRUE(trigger.waitForFinished(kProcessLimitMs));
    EXPECT_EQ(trigger.exitCode(), 0) << trigger.readAllStandardError().toStdString();
    ASSERT_TRUE(waitFor([&] { return loggedEvents(longRule.id).contains("execution_finished"); }))
        << output.toStdString();
    QFile written(ran);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << "the script did not run";
    EXPECT_EQ(QString::fromUtf8(written.readAll()), QStringLiteral("mivo|0|") + QDir::currentPath());
}

TEST_F(AppEndToEnd, GetSelectedTextReadsTheFrontmostEntryThroughTheAccessibilityBus) {
    QProcess accessibilityBus;
    accessibilityBus.start(QStringLiteral("/usr/libexec/at-spi-bus-launcher"),
                           {QStringLiteral("--launch-immediately")});
    const auto stopBus = qScopeGuard([&] {
        accessibilityBus.terminate();
        accessibilityBus.waitForFinished(5000);
    });
    ASSERT_TRUE(waitFor([] {
        return QDBusConnection::sessionBus()
            .interface()
            ->isServiceRegistered(QStringLiteral("org.a11y.Bus"))
            .value();
    }));
    const AutomationRule reading =
        rule(TriggerKeys::scriptShell.data(),
             *catalog.newInstance(RuleComponentKey(QStringLiteral("action.text.get-selected"))));
    storeRules({reading});
    GtkEntry entry(QStringLiteral("entry words"), 0, -1);
    ASSERT_TRUE(entry.ready());
    ASSERT_TRUE(AccessibilityRegistry().waitUntilListed(entry.processIdentifier()));

    const QProcessEnvironment env = applicationEnvironment(home.path(), "linux");
    app.setProcessEnvironment(env);
    app.start(MIVO_BINARY, {});
    ASSERT_TRUE(waitForOutput(app, output, "Armed 1 rules")) << output.toStdString();
    // Mivo's window opens once the start's runs leave the main thread alone, which may be after
    // the arming: it is up before the entry takes the front.
    const QString mivoPid = QString::number(app.processId());
    ASSERT_TRUE(waitFor([&] {
        return !runProgram("xdotool",
                           {"search", "--all", "--onlyvisible", "--pid", mivoPid, "--name", "^Mivo$"})
                    .trimmed()
                    .isEmpty();
    }));
    // The entry's window in front again, whatever Mivo showed as it started.
    const QString pid = QString::number(entry.processIdentifier());
    ASSERT_TRUE(waitFor([&] {
        runProgram("xdotool", {"search", "--all", "--onlyvisible", "--pid", pid, "--name",
                               "^selection entry$", "windowactivate"});
        return runProgram("xdotool", {"getactivewindow", "getwindowpid"}).trimmed() == pid;
    }));

    QProcess trigger;
    trigger.setProcessEnvironment(env);
    trigger.start(MIVO_BINARY, {"trigger", "--kind", "shell", reading.id.toString(QUuid::WithoutBraces)});
    ASSERT_TRUE(trigger.waitForFinished(kProcessLimitMs));
    EXPECT_EQ(trigger.exitCode(), 0) << trigger.readAllStandardError().toStdString();
    ASSERT_TRUE(waitFor([&] { return loggedEvents(reading.id).contains("execution_finished"); }))
        << output.toStdString();
    QByteArray logged;
    for (const QJsonObject& line : loggedEntries(reading.id)) {
        logged += QJsonDocument(line).toJson(QJsonDocument::Compact);
    }
    // Read through the accessibility bus, the text itself only in the output.
    EXPECT_TRUE(logged.contains(R"("api":"AT-SPI Text")")) << logged.toStdString();
    EXPECT_TRUE(logged.contains(R"("length":11)")) << logged.toStdString();
    EXPECT_FALSE(logged.contains("entry words"));
}

TEST_F(AppEndToEnd, ARuleThatShowsNotificationsShowsItsStartAndOutcomeCards) {
    // The run lasts until the test has seen its start card (or for 25 s, within the script's
    // time-out): on a loaded machine a run of fixed length may be over before the test looks.
    const QString startSeen = QDir(home.path()).filePath("start-card-seen");
    AutomationRule noisy =
        rule(TriggerKeys::scriptShell.data(),
             QStringLiteral("i=0; while [ ! -e '%1' ] && [ $i -lt 250 ]; do sleep 0.1; i=$((i+1)); done")
                 .arg(startSeen));
    noisy.notificationBehavior = RuleNotificationBehavior::showNotifications;
    RuleFile file;
    file.schemaVersion = RuleFile::kSupportedSchemaVersion;
    file.rules = {noisy};
    const QString rules = QDir(home.path()).filePath("data/Mivo/Rules/rules.json");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(rules).absolutePath()));
    QFile out(rules);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(encodeRuleFile(file));
    out.close();

    const QProcessEnvironment env = applicationEnvironment(home.path(), "linux");
    app.setProcessEnvironment(env);
    app.start(MIVO_BINARY, {});
    ASSERT_TRUE(waitForOutput(app, output, "Armed 1 rules")) << output.toStdString();
    const qint64 pid = app.processId();

    QProcess trigger;
    trigger.setProcessEnvironment(env);
    trigger.start(MIVO_BINARY, {"trigger", "--kind", "shell", noisy.id.toString(QUuid::WithoutBraces)});
    ASSERT_TRUE(trigger.waitForFinished(kProcessLimitMs));
    EXPECT_EQ(trigger.exitCode(), 0) << trigger.readAllStandardError().toStdString();
    WindowSearch startCard(pid, "Rule Started");
    ASSERT_TRUE(startCard.found(kProcessLimitMs)) << output.toStdString();

    // The outcome card is shown for a few seconds only: the search for it runs before the run
    // ends.
    WindowSearch outcomeCard(pid, "Rule Completed");
    QFile seen(startSeen);
    ASSERT_TRUE(seen.open(QIODevice::WriteOnly));
    seen.close();
    ASSERT_TRUE(outcomeCard.found(kProcessLimitMs)) << "no outcome card";
    EXPECT_FALSE(windowIsViewable(pid, "Rule Started")) << "the outcome card replaces the start card";
    // It closes by itself (its time on screen is the presenter's, counted on the clock).
    EXPECT_TRUE(waitFor([&] { return !windowIsViewable(pid, "Rule Completed"); }));
}

TEST_F(AppEndToEnd, CountsANotificationRuleArmedWhoseServiceTheBusCanStart) {
    // No daemon runs, but the bus starts one on the first post: the rule runs, so it is armed,
    // and the start's count says so.
    PrivateSystemBus bus(PrivateSystemBus::Starts::itsServices);
    ASSERT_TRUE(bus.isConnected());
    ASSERT_TRUE(bus.addStartableService(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/usr/bin/python3 -m dbusmock --template notification_daemon")));
    RuleComponentInstance notify =
        *catalog.newInstance(RuleComponentKey(QStringLiteral("action.feedback.show-notification")));
    RuleTextComposition content;
    content.fragments.push_back({RuleTextFragmentSource::customText, QStringLiteral("Done"), std::nullopt});
    notify.configuration.values.insert_or_assign(QStringLiteral("title"), content.componentValue());
    notify.configuration.values.insert_or_assign(QStringLiteral("content"), content.componentValue());
    storeRules({rule(TriggerKeys::scriptShell.data(), notify)});

    auto env = applicationEnvironment(home.path(), "linux");
    env.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
    app.setProcessEnvironment(env);
    app.start(MIVO_BINARY, {});
    // The first count is the one the start reports.
    const QRegularExpression armed(QStringLiteral("Armed \\d+ rules"));
    ASSERT_TRUE(waitFor(
        [&] {
            waitForOutput(app, output, "Armed ", 100);
            return armed.match(output).hasMatch();
        },
        kProcessLimitMs))
        << output.toStdString();
    EXPECT_EQ(armed.match(output).captured(), QStringLiteral("Armed 1 rules")) << output.toStdString();
    EXPECT_EQ(bus.ownerProcess(QStringLiteral("org.freedesktop.Notifications")), 0u)
        << "asking starts nothing";
    app.terminate();
    ASSERT_TRUE(app.waitForFinished(kProcessLimitMs));
    EXPECT_EQ(app.exitCode(), 0);
}

} // namespace
} // namespace mivo::test

namespace mivo::test {
namespace {

TEST_F(AppEndToEnd, ANotificationRuleIsArmedAgainWhenItsServiceIsInstalled) {
    // No notification service at the start: the rule is marked and not armed. A daemon that the
    // bus starts on demand is installed while Mivo runs (its service file appears, and the bus
    // notices by itself): the rule is armed again and its next trigger shows the notification.
    const QString service = QStringLiteral("org.freedesktop.Notifications");
    PrivateSystemBus bus(PrivateSystemBus::Starts::itsServices);
    ASSERT_TRUE(bus.isConnected());
    RuleComponentInstance notify =
        *catalog.newInstance(RuleComponentKey(QStringLiteral("action.feedback.show-notification")));
    RuleTextComposition content;
    content.fragments.push_back({RuleTextFragmentSource::customText, QStringLiteral("Done"), std::nullopt});
    notify.configuration.values.insert_or_assign(QStringLiteral("title"), content.componentValue());
    notify.configuration.values.insert_or_assign(QStringLiteral("content"), content.componentValue());
    const AutomationRule notifying = rule(TriggerKeys::scriptShell.data(), notify);
    storeRules({notifying});

    auto env = applicationEnvironment(home.path(), "linux");
    env.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
    app.setProcessEnvironment(env);
    app.start(MIVO_BINARY, {});
    ASSERT_TRUE(waitForOutput(app, output, "Armed 0 rules")) << output.toStdString();
    // A trigger's answer says nothing of a run: the run's own log entry tells.
    const auto triggerAndRun = [&] {
        QProcess command;
        command.setProcessEnvironment(env);
        command.start(MIVO_BINARY,
                      {"trigger", "--kind", "shell", notifying.id.toString(QUuid::WithoutBraces)});
        command.waitForFinished(kProcessLimitMs);
        return waitFor([&] { return loggedEvents(notifying.id).contains("execution_finished"); }, 500);
    };

    ASSERT_TRUE(bus.placeServiceFile(
        service, QStringLiteral("/usr/bin/python3 -m dbusmock --template notification_daemon")));
    // By the clock: each attempt takes a while.
    const QDeadlineTimer deadline(kProcessLimitMs);
    bool ran = false;
    while (!ran && !deadline.hasExpired()) {
        ran = triggerAndRun();
    }
    ASSERT_TRUE(ran) << output.toStdString();
    QStringList notified;
    ASSERT_TRUE(waitFor([&] {
        notified.clear();
        for (const MockCall& call :
             mockCalls(bus.bus(), service, QStringLiteral("/org/freedesktop/Notifications"))) {
            if (call.method == u"Notify") {
                notified << call.arguments.value(3).toString();
            }
        }
        return !notified.isEmpty();
    }));
    EXPECT_EQ(notified, QStringList{QStringLiteral("Done")});
    app.terminate();
    ASSERT_TRUE(app.waitForFinished(kProcessLimitMs));
    EXPECT_EQ(app.exitCode(), 0);
}

} // namespace
} // namespace mivo::test
