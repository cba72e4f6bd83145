#include "app_process_support.h"
#include "platform/process_stat.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

namespace {

using mivo::test::mainWindowIsViewable;
using mivo::test::runProgram;
using mivo::test::waitFor;
using mivo::test::waitForOutput;
using mivo::test::windowIsViewable;

class AppLifecycle : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            GTEST_SKIP() << "needs an X display (the test command provides one)";
        }
        app.setProcessEnvironment(mivo::test::applicationEnvironment(home.path(), GetParam()));
        app.setProcessChannelMode(QProcess::ForwardedChannels);
        app.start(MIVO_BINARY, {});
        ASSERT_TRUE(app.waitForStarted(10000));
        ASSERT_TRUE(waitFor([this] { return mainWindowIsViewable(app.processId()); }))
            << "the main window titled \"Mivo\" never appeared";
    }
    void TearDown() override {
        if (app.state() != QProcess::NotRunning) {
            app.kill();
            app.waitForFinished(5000);
        }
    }
    QTemporaryDir home;
    QProcess app;
};

} // namespace

TEST_P(AppLifecycle, SigtermQuitsCleanly) {
    app.terminate();
    ASSERT_TRUE(app.waitForFinished(15000));
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
}

/// Closes the process's main window as the window manager's close button does; whether it went.
bool closeMainWindow(qint64 pid) {
    // The window manager may not have taken the window yet: ask again until it goes.
    for (int attempt = 0; attempt < 30; ++attempt) {
        const QString window = runProgram("xdotool", {"search", "--all", "--onlyvisible", "--pid",
                                                      QString::number(pid), "--name", "^Mivo$"})
                                   .split('\n')
                                   .first();
        runProgram("wmctrl", {"-i", "-c", window.trimmed()});
        if (waitFor([pid] { return !mainWindowIsViewable(pid); }, 500)) {
            return true;
        }
    }
    return false;
}

const QString kStillRunning = QStringLiteral("Mivo Is Still Running");

TEST_P(AppLifecycle, ClosingTheWindowLeavesMivoRunning) {
    // The test display runs openbox, which has no system tray: the rules keep running anyway.
    ASSERT_TRUE(closeMainWindow(app.processId())) << "the main window did not close";
    EXPECT_FALSE(app.waitForFinished(1500)) << "closing the last window quit the application";
    EXPECT_EQ(app.state(), QProcess::Running);
    // Without a tray nothing of Mivo would be left on screen: a notice says how to come back.
    EXPECT_TRUE(waitFor([this] { return windowIsViewable(app.processId(), kStillRunning); }))
        << "no notice that Mivo keeps running";
}

INSTANTIATE_TEST_SUITE_P(Backends, AppLifecycle, ::testing::Values("linux", "simulated"));

namespace {

/// A process as /proc names it: its pid with its start time, so that a pid given again since
/// does not count.
struct Child {
    qint64 pid = 0;
    qint64 startTicks = 0;
    QStringList commandLine;
};

/// The running children of `parent`.
QList<Child> childrenOf(qint64 parent) {
    QList<Child> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        const std::optional<mivo::ProcessStat> stat = number ? mivo::readProcessStat(pid) : std::nullopt;
        if (!stat || stat->parentProcess != parent || stat->state == 'Z') {
            continue;
        }
        QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        QStringList commandLine;
        for (const QByteArray& argument : file.readAll().split('\0')) {
            if (!argument.isEmpty()) {
                commandLine.append(QString::fromLocal8Bit(argument));
            }
        }
        children.append({pid, stat->startTicks, commandLine});
    }
    return children;
}

/// Whether `child` still runs (an ended one that its new parent has not reaped yet does not).
bool runs(const Child& child) {
    const std::optional<mivo::ProcessStat> stat = mivo::readProcessStat(child.pid);
    return stat && stat->startTicks == child.startTicks && stat->state != 'Z';
}

} // namespace

// The appearance follows the desktop's colour scheme through a "gsettings monitor" child while no
// portal runs (the test's bus has none): killed, Mivo takes it along instead of leaving it to run
// on under another parent.
TEST(AppChildren, AKilledMivoLeavesNoGsettingsMonitorRunning) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        GTEST_SKIP() << "needs an X display (the test command provides one)";
    }
    if (QStandardPaths::findExecutable(QStringLiteral("gsettings")).isEmpty()) {
        GTEST_SKIP() << "gsettings is not installed (libglib2.0-bin)";
    }
    QTemporaryDir home;
    QProcess app;
    app.setProcessEnvironment(mivo::test::applicationEnvironment(home.path(), "linux"));
    app.setProcessChannelMode(QProcess::ForwardedChannels);
    app.start(MIVO_BINARY, {});
    ASSERT_TRUE(app.waitForStarted(10000));
    const qint64 pid = app.processId();
    const QStringList monitor{QStringLiteral("gsettings"), QStringLiteral("monitor"),
                              QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("color-scheme")};
    QList<Child> gsettings;
    const bool started = waitFor([&] {
        gsettings.clear();
        bool monitoring = false;
        for (const Child& child : childrenOf(pid)) {
            if (child.commandLine.value(0).endsWith(QStringLiteral("gsettings"))) {
                gsettings.append(child);
                monitoring = monitoring || child.commandLine.mid(1) == monitor.mid(1);
            }
        }
        return monitoring;
    });
    ASSERT_TRUE(started) << "no gsettings monitor of the colour scheme was started";

    ::kill(pid_t(pid), SIGKILL);
    ASSERT_TRUE(app.waitForFinished(10000));
    for (const Child& child : std::as_const(gsettings)) {
        EXPECT_TRUE(waitFor([&] { return !runs(child); }, 10000))
            << child.commandLine.join(u' ').toStdString() << " (pid " << child.pid << ") runs on";
        if (runs(child)) {
            ::kill(pid_t(child.pid), SIGKILL);
        }
    }
}

namespace {

/// A system tray as a panel offers one: the owner of the screen's _NET_SYSTEM_TRAY_S<n>
/// selection, announced to the clients with a MANAGER message. It embeds nothing: docking is
/// what Qt asks of it, and whether a tray runs is all Mivo reads.
class TrayStandIn {
public:
    TrayStandIn() {
        int screenNumber = 0;
        m_connection = xcb_connect(nullptr, &screenNumber);
        auto roots = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
        for (int i = 0; i < screenNumber; ++i) {
            xcb_screen_next(&roots);
        }
        const xcb_window_t root = roots.data->root;
        m_window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        const xcb_atom_t selection = atom("_NET_SYSTEM_TRAY_S" + QByteArray::number(screenNumber));
        xcb_set_selection_owner(m_connection, m_window, selection, XCB_CURRENT_TIME);
        xcb_client_message_event_t manager{};
        manager.response_type = XCB_CLIENT_MESSAGE;
        manager.format = 32;
        manager.window = root;
        manager.type = atom("MANAGER");
        manager.data.data32[0] = XCB_CURRENT_TIME;
        manager.data.data32[1] = selection;
        manager.data.data32[2] = m_window;
        xcb_send_event(m_connection, 0, root, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&manager));
        xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
            m_connection, xcb_get_selection_owner(m_connection, selection), nullptr);
        m_owns = owner != nullptr && owner->owner == m_window;
        free(owner);
    }
    ~TrayStandIn() { xcb_disconnect(m_connection); }
    TrayStandIn(const TrayStandIn&) = delete;
    TrayStandIn& operator=(const TrayStandIn&) = delete;

    bool ownsTheSelection() const { return m_owns; }

private:
    xcb_atom_t atom(const QByteArray& name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, quint16(name.size()), name.constData()), nullptr);
        const xcb_atom_t found = reply ? reply->atom : XCB_NONE;
        free(reply);
        return found;
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_window = XCB_NONE;
    bool m_owns = false;
};

struct Started {
    QTemporaryDir home;
    QProcess app;
    QString output;

    Started() {
        app.setProcessEnvironment(mivo::test::applicationEnvironment(home.path(), "linux"));
        app.start(MIVO_BINARY, {});
    }
    ~Started() {
        if (app.state() != QProcess::NotRunning) {
            app.terminate();
            if (!app.waitForFinished(15000)) {
                app.kill();
                app.waitForFinished(5000);
            }
        }
    }
};

} // namespace

// Openbox has no tray. Without one, closing the window says once how to come back, and a second
// start does open the window; a tray that comes later takes the icon. With a tray from the start,
// closing the window says nothing: the icon is there.
TEST(AppTray, TheLogSaysWhetherATrayHoldsTheIconAndClosingWithoutOneSaysHowToComeBack) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        GTEST_SKIP() << "needs an X display (the test command provides one)";
    }
    {
        Started mivo;
        ASSERT_TRUE(waitForOutput(mivo.app, mivo.output, QStringLiteral("No system tray holds the icon")))
            << mivo.output.toStdString();
        EXPECT_FALSE(mivo.output.contains(QStringLiteral("Tray icon shown")));
        const qint64 pid = mivo.app.processId();
        ASSERT_TRUE(closeMainWindow(pid));
        ASSERT_TRUE(waitFor([pid] { return windowIsViewable(pid, kStillRunning); }));
        runProgram("xdotool", {"search", "--all", "--onlyvisible", "--pid", QString::number(pid), "--name",
                               u'^' + kStillRunning + u'$', "windowactivate", "--sync", "key", "Return"});
        EXPECT_TRUE(waitFor([pid] { return !windowIsViewable(pid, kStillRunning); }))
            << "Return did not close the notice";

        // What the notice tells: starting Mivo again brings its window back.
        QProcess again;
        again.setProcessEnvironment(mivo.app.processEnvironment());
        again.setProcessChannelMode(QProcess::ForwardedChannels);
        again.start(MIVO_BINARY, {});
        ASSERT_TRUE(again.waitForFinished(30000));
        EXPECT_EQ(again.exitCode(), 0);
        ASSERT_TRUE(waitFor([pid] { return mainWindowIsViewable(pid); }))
            << "a second start showed no window";
        ASSERT_TRUE(closeMainWindow(pid));
        EXPECT_FALSE(waitFor([pid] { return windowIsViewable(pid, kStillRunning); }, 2000))
            << "the notice came again";

        TrayStandIn tray;
        ASSERT_TRUE(tray.ownsTheSelection());
        EXPECT_TRUE(waitForOutput(mivo.app, mivo.output, QStringLiteral("Tray icon shown")))
            << mivo.output.toStdString();
    }
    {
        TrayStandIn tray;
        ASSERT_TRUE(tray.ownsTheSelection());
        Started mivo;
        ASSERT_TRUE(waitForOutput(mivo.app, mivo.output, QStringLiteral("Tray icon shown")))
            << mivo.output.toStdString();
        const qint64 pid = mivo.app.processId();
        ASSERT_TRUE(closeMainWindow(pid));
        EXPECT_FALSE(waitFor([pid] { return windowIsViewable(pid, kStillRunning); }, 2000));
        EXPECT_FALSE(mivo.output.contains(QStringLiteral("No system tray holds the icon")));
    }
}
