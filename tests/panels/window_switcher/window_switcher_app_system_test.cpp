#include "app/app_process_support.h"
#include "model/catalog/rule_component_catalog.h"
#include "model/catalog/trigger_keys.h"
#include "model/configurations/rule_window_target.h"
#include "platform/keyboard_holder_client.h"
#include "platform/linux/xcb_screen_capture.h"
#include "platform/sim/simulated_platform.h"
#include "storage/rule_file_coding.h"
#include "support/image_colours.h"
#include "support/rule_node_builder.h"
#include "support/task_helpers.h"
#include "triggers/window_client.h"
#include "widgets/controls/glass_surface.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace mivo::test {
namespace {

QString run(const QStringList& command) { return runProgram(command.first(), command.mid(1)).trimmed(); }

/// The root window's active window, as X names it.
std::optional<quint64> activeWindow() {
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("window id # (0x[0-9a-f]+)"))
                                              .match(run({QStringLiteral("xprop"), QStringLiteral("-root"),
                                                          QStringLiteral("_NET_ACTIVE_WINDOW")}));
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    return match.captured(1).toULongLong(nullptr, 16);
}

void keys(const QStringList& arguments) {
    ASSERT_TRUE(xdotool(arguments)) << arguments.join(u' ').toStdString();
}

/// Whether the window is mapped, as X says.
bool isViewable(quint64 window) {
    return run({QStringLiteral("xwininfo"), QStringLiteral("-id"), QString::number(window)})
        .contains(QStringLiteral("IsViewable"));
}

/// The window's place on the screen, as X says.
QRect screenGeometry(quint64 window) {
    const QString info = run({QStringLiteral("xwininfo"), QStringLiteral("-id"), QString::number(window)});
    const auto number = [&](const char* label) {
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("%1:\\s+(-?\\d+)").arg(QLatin1String(label))).match(info);
        return match.hasMatch() ? match.captured(1).toInt() : 0;
    };
    return QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"),
                 number("Height"));
}

/// The built `mivo` on the real desktop with three rules: Ctrl+Alt+W and Super+F12 show the window
/// switcher, and a script command minimises every window of Mivo itself. Its main window is up, beside three
/// windows of three other applications activated one, two, three. (Each window has an
/// application of its own: right after an application comes forward only its first focus report
/// counts, so switching among one application's windows that quickly would not order them.)
class WindowSwitcherAppSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            GTEST_SKIP() << "needs an X display (the test command provides one)";
        }
        RuleComponentInstance hotkey =
            *catalog.newInstance(RuleComponentKey(TriggerKeys::inputHotKeyPressed));
        hotkey.configuration.values.insert_or_assign(
            QStringLiteral("key"),
            RuleComponentValue::string(QStringLiteral("keycode:13;modifiers:control,option;display:W")));
        RuleComponentInstance superF12 = hotkey;
        superF12.configuration.values.insert_or_assign(
            QStringLiteral("key"),
            RuleComponentValue::string(QStringLiteral("keycode:111;modifiers:command;display:F12")));
        RuleComponentInstance minimize =
            *catalog.newInstance(RuleComponentKey(QStringLiteral("action.window.minimize")));
        RuleWindowTarget ownWindows;
        ownWindows.scope = RuleWindowTargetScope::all;
        // The `mivo` command executes the application's program, whose process shows the windows.
        ownWindows.application =
            RuleApplicationReference{std::nullopt, std::nullopt, QStringLiteral(MIVO_APPLICATION_BINARY)};
        minimize.configuration.values.insert_or_assign(QStringLiteral("window"), ownWindows.componentValue());
        RuleFile file;
        file.schemaVersion = RuleFile::kSupportedSchemaVersion;
        file.rules = {rule(QStringLiteral("Switch windows"), hotkey,
                           *catalog.newInstance(
                               RuleComponentKey(QStringLiteral("action.window.show-window-switcher")))),
                      rule(QStringLiteral("Minimise Mivo"),
                           *catalog.newInstance(RuleComponentKey(TriggerKeys::scriptShell)), minimize),
                      rule(QStringLiteral("Switch windows with Super"), superF12,
                           *catalog.newInstance(
                               RuleComponentKey(QStringLiteral("action.window.show-window-switcher"))))};
        minimizeRule = file.rules[1].id;
        switchRule = file.rules[2].id;
        const QString rules = QDir(home.path()).filePath("data/Mivo/Rules/rules.json");
        ASSERT_TRUE(QDir().mkpath(QFileInfo(rules).absolutePath()));
        QFile out(rules);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(encodeRuleFile(file));
        out.close();

        // The windows are there before Mivo starts: its switcher lists the windows it knows, and
        // learns of a new one a moment after it appeared, which a press at once would race.
        for (const auto& [client, name] :
             {std::pair{&clientOne, "one"}, std::pair{&clientTwo, "two"}, std::pair{&clientThree, "three"}}) {
            const std::optional<quint64> id =
                client->open(QString::fromLatin1(name), QString::fromLatin1(name));
            ASSERT_TRUE(id);
            windows.append(*id);
        }
        environment = applicationEnvironment(home.path(), "linux");
        app.setProcessEnvironment(environment);
        app.start(MIVO_BINARY, {});
        ASSERT_TRUE(waitForOutput(app, output, "Armed 3 rules")) << output.toStdString();
        ASSERT_TRUE(waitFor([&] { return mainWindowIsViewable(app.processId()); }, 30000));
        ASSERT_TRUE(holder.isStarted());
        for (const quint64 window : windows) {
            keys({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(window)});
            ASSERT_TRUE(waitFor([&] { return activeWindow() == window; }, 10000));
        }
    }
    void TearDown() override {
        keys({QStringLiteral("keyup"), QStringLiteral("alt"), QStringLiteral("ctrl"), QStringLiteral("w")});
        keys({QStringLiteral("keyup"), QStringLiteral("super"), QStringLiteral("F12")});
        if (app.state() != QProcess::NotRunning) {
            app.terminate();
            if (!app.waitForFinished(20000)) {
                app.kill();
                app.waitForFinished(5000);
            }
        }
    }

    AutomationRule rule(const QString& title, const RuleComponentInstance& trigger,
                        const RuleComponentInstance& action) const {
        AutomationRule made;
        made.id = QUuid::createUuid();
        made.title = title;
        made.metadata.createdAt = QDateTime(QDate(2026, 1, 1), QTime(9, 0), Qt::UTC);
        made.metadata.updatedAt = made.metadata.createdAt;
        made.ruleData = ruleNode(QUuid::createUuid(), RuleNodeKind::trigger, {trigger},
                                 {ruleNode(QUuid::createUuid(), RuleNodeKind::action, {action})});
        return made;
    }

    /// The finished actions of `ruleID` in the execution log.
    QList<QJsonObject> finishedActions(const QUuid& ruleID) const {
        QFile file(QDir(home.path()).filePath("data/Mivo/Logs/logs.jsonl"));
        QList<QJsonObject> found;
        if (file.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : file.readAll().split('\n')) {
                const QJsonObject entry = QJsonDocument::fromJson(line).object();
                if (QUuid::fromString(entry["rule"].toObject()["id"].toString()) == ruleID &&
                    entry["execution"].toObject()["type"].toString() == u"action_finished") {
                    found.append(entry);
                }
            }
        }
        return found;
    }

    /// What Mivo printed so far and the entries of its execution log, for a failure's message.
    std::string whatHappened() {
        output += QString::fromUtf8(app.readAllStandardError() + app.readAllStandardOutput());
        QFile log(QDir(home.path()).filePath("data/Mivo/Logs/logs.jsonl"));
        const QByteArray entries = log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray("(no log)");
        return (output + QStringLiteral("\nExecution log:\n") + QString::fromUtf8(entries)).toStdString();
    }

    /// The Mivo main window's X id while it is mapped.
    std::optional<quint64> mainWindow() {
        const QString found =
            run({QStringLiteral("xdotool"), QStringLiteral("search"), QStringLiteral("--all"),
                 QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(app.processId()),
                 QStringLiteral("--name"), QStringLiteral("^Mivo$")});
        const QStringList ids = found.split(u'\n', Qt::SkipEmptyParts);
        return ids.size() == 1 ? std::optional(ids.first().toULongLong()) : std::nullopt;
    }

    /// The switcher's panel while it is mapped.
    std::optional<quint64> shownPanel() {
        const QString found =
            run({QStringLiteral("xdotool"), QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                 QStringLiteral("--pid"), QString::number(app.processId()), QStringLiteral("--name"),
                 QStringLiteral(".")});
        for (const QString& id : found.split(u'\n', Qt::SkipEmptyParts)) {
            if (run({QStringLiteral("xdotool"), QStringLiteral("getwindowname"), id}) == u"Window Switcher") {
                return id.toULongLong();
            }
        }
        return std::nullopt;
    }

    SimulatedPlatform sim;
    RuleComponentCatalog catalog = RuleComponentCatalog::forPlatform(sim.platform);
    QTemporaryDir home;
    QProcessEnvironment environment;
    QProcess app;
    QString output;
    QUuid minimizeRule;
    QUuid switchRule;
    KeyboardHolder holder{QStringLiteral(MIVO_KEYBOARD_HOLDER)};
    WindowClient clientOne{QStringLiteral("switcher-test-one")};
    WindowClient clientTwo{QStringLiteral("switcher-test-two")};
    WindowClient clientThree{QStringLiteral("switcher-test-three")};
    QList<quint64> windows;
};

TEST_F(WindowSwitcherAppSystemTest, HeldCtrlAltWHoldsThePanelUpWithoutTheFocusAndLettingGoActivatesThePick) {
    keys({QStringLiteral("keydown"), QStringLiteral("ctrl"), QStringLiteral("alt"), QStringLiteral("w")});
    keys({QStringLiteral("keyup"), QStringLiteral("w")});
    std::optional<quint64> panel;
    ASSERT_TRUE(waitFor([&] { return (panel = shownPanel()).has_value(); }, 60000)) << whatHappened();

    // Up, the panel holds the keyboard but not the focus, on every desktop, above the others.
    EXPECT_EQ(activeWindow(), windows[2]) << "the previous window stays active";
    EXPECT_EQ(holder.grab(), QStringLiteral("refused")) << "the panel holds the keyboard";
    const QString desktop = run({QStringLiteral("xprop"), QStringLiteral("-id"), QString::number(*panel),
                                 QStringLiteral("_NET_WM_DESKTOP")});
    EXPECT_TRUE(desktop.endsWith(QStringLiteral("= 4294967295"))) << desktop.toStdString();
    const QString state = run({QStringLiteral("xprop"), QStringLiteral("-id"), QString::number(*panel),
                               QStringLiteral("_NET_WM_STATE")});
    EXPECT_TRUE(state.contains(QStringLiteral("_NET_WM_STATE_ABOVE"))) << state.toStdString();

    // What the screen shows there is the card: mostly its fill, not a black window. Read from the
    // root window, as anything on the screen is; the card's rounded corners are left out.
    const QRect card = screenGeometry(*panel).adjusted(
        FloatingOverlayPanelSurface::margin + 16, FloatingOverlayPanelSurface::margin + 16,
        -FloatingOverlayPanelSurface::margin - 16, -FloatingOverlayPanelSurface::margin - 16);
    ASSERT_FALSE(card.isEmpty());
    XcbScreenCapture screen;
    QImage shown;
    double share = 0;
    QRgb fill = 0;
    // Drawn a moment after it maps.
    EXPECT_TRUE(waitFor(
        [&] {
            shown = runTask(screen.capture(card));
            std::tie(share, fill) = commonestColour(shown);
            return share > 0.4 && qGray(fill) > 0;
        },
        10000))
        << "the card's commonest colour " << QColor(fill).name().toStdString() << " covers " << share;
    EXPECT_EQ(shown.size(), card.size());

    // The window actions' lists leave the panel out: minimising all of Mivo's windows while it
    // is up minimises the main window alone.
    const std::optional<quint64> main = mainWindow();
    ASSERT_TRUE(main);
    QProcess command;
    command.setProcessEnvironment(environment);
    command.start(MIVO_BINARY, {QStringLiteral("trigger"), QStringLiteral("--kind"), QStringLiteral("shell"),
                                minimizeRule.toString(QUuid::WithoutBraces)});
    ASSERT_TRUE(command.waitForFinished(60000));
    EXPECT_EQ(command.exitCode(), 0);
    ASSERT_TRUE(waitFor([&] { return !finishedActions(minimizeRule).isEmpty(); }, 30000));
    EXPECT_EQ(finishedActions(minimizeRule).first()["item"].toObject()["details"].toObject()["itemStatus"],
              QStringLiteral("succeeded"));
    EXPECT_TRUE(waitFor([&] { return !isViewable(*main); }, 10000)) << "the main window is minimised";
    EXPECT_EQ(shownPanel(), panel) << "the panel stays up";
    EXPECT_EQ(activeWindow(), windows[2]);

    // It opened on "two" (the window before the active one); W steps on to "one".
    keys({QStringLiteral("key"), QStringLiteral("w")});
    keys({QStringLiteral("keyup"), QStringLiteral("alt")});
    // Letting go of Alt ends the hold: the panel closes, gives the keyboard back and brings the
    // pick forward.
    EXPECT_TRUE(waitFor([&] { return !shownPanel(); }, 10000)) << whatHappened();
    EXPECT_TRUE(waitFor([&] { return activeWindow() == windows[0]; }, 10000))
        << "active " << activeWindow().value_or(0) << ", picked " << windows[0];
    keys({QStringLiteral("keyup"), QStringLiteral("ctrl")});
    EXPECT_EQ(holder.grabOnceFree(), QStringLiteral("granted")) << "the keyboard is given back";
    holder.release();
}

TEST_F(WindowSwitcherAppSystemTest, TheChordHeldAnyTimeKeepsThePanelUpAndDownAndTheReleasePick) {
    struct Hold {
        int milliseconds;
        /// Down while W is still held, or once W is up.
        bool downWhileHeld;
    };
    // A chord held past the panel's first half second of asking for the keyboard, more than once
    // (the hotkey still fires after it gave up the keyboard), and the short holds.
    const Hold holds[] = {{1500, true}, {300, false}, {1500, true}, {120, false}};
    // Focus order: the window in front first.
    QList<quint64> order{windows[2], windows[1], windows[0]};
    for (const Hold& hold : holds) {
        SCOPED_TRACE(hold.milliseconds);
        keys({QStringLiteral("keydown"), QStringLiteral("ctrl"), QStringLiteral("alt"), QStringLiteral("w")});
        if (hold.downWhileHeld) {
            ASSERT_TRUE(waitFor([&] { return shownPanel().has_value(); }, 60000)) << whatHappened();
            // Held on well past the moment the panel showed.
            QThread::msleep(hold.milliseconds);
            ASSERT_TRUE(shownPanel()) << "closed while the keys were held\n" << whatHappened();
            keys({QStringLiteral("key"), QStringLiteral("Down")});
            keys({QStringLiteral("keyup"), QStringLiteral("w")});
        } else {
            QThread::msleep(hold.milliseconds);
            keys({QStringLiteral("keyup"), QStringLiteral("w")});
            ASSERT_TRUE(waitFor([&] { return shownPanel().has_value(); }, 60000)) << whatHappened();
            keys({QStringLiteral("key"), QStringLiteral("Down")});
        }
        // It opened on the window before the one in front; Down steps on to the next, which
        // letting go of Alt picks.
        keys({QStringLiteral("keyup"), QStringLiteral("alt")});
        EXPECT_TRUE(waitFor([&] { return !shownPanel(); }, 10000)) << whatHappened();
        EXPECT_TRUE(waitFor([&] { return activeWindow() == order[2]; }, 10000))
            << "active " << activeWindow().value_or(0) << ", meant " << order[2];
        keys({QStringLiteral("keyup"), QStringLiteral("ctrl")});
        EXPECT_EQ(holder.grabOnceFree(), QStringLiteral("granted")) << "the keyboard is given back";
        holder.release();
        order.move(2, 0);
    }
}

TEST_F(WindowSwitcherAppSystemTest, GoingBackAndForthWithSuperF12NeverLandsInMivosWindow) {
    const std::optional<quint64> main = mainWindow();
    ASSERT_TRUE(main);
    // The last two activated: "three" in front, "two" before it.
    quint64 front = windows[2];
    quint64 before = windows[1];
    qsizetype switches = 0;
    // Held for a short press and for a long one, each twice.
    for (const int milliseconds : {120, 1500, 120, 1500}) {
        SCOPED_TRACE(milliseconds);
        keys({QStringLiteral("keydown"), QStringLiteral("super"), QStringLiteral("F12")});
        ASSERT_TRUE(waitFor([&] { return shownPanel().has_value(); }, 60000)) << whatHappened();
        QThread::msleep(milliseconds);
        // Letting go picks the window before the one in front.
        keys({QStringLiteral("keyup"), QStringLiteral("F12"), QStringLiteral("super")});
        EXPECT_TRUE(waitFor([&] { return !shownPanel(); }, 10000)) << whatHappened();
        EXPECT_TRUE(waitFor([&] { return activeWindow() == before; }, 10000))
            << "active " << activeWindow().value_or(0) << ", meant " << before << ", Mivo's " << *main;
        // Whatever came to the front meanwhile stays there: the pick is where the focus settles.
        ++switches;
        ASSERT_TRUE(waitFor([&] { return finishedActions(switchRule).size() == switches; }, 10000));
        EXPECT_EQ(activeWindow(), before) << "Mivo's " << *main;
        std::swap(front, before);
    }
}

} // namespace
} // namespace mivo::test
