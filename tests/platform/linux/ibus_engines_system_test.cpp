#include "platform/linux/ibus_engines.h"
#include "platform/linux/linux_input_sources.h"
#include "support/ibus_daemon.h"
#include "support/task_helpers.h"

#include <QDBusConnection>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace mivo;

namespace {

using namespace std::chrono_literals;

bool engineListEventually(const std::function<bool()>& condition) {
    return test::detail::spinUntil(condition, std::chrono::milliseconds(30000));
}

std::optional<InputSourceDescription> listedSource(const LinuxInputSources& sources, const QString& id) {
    for (const InputSourceDescription& source : sources.selectableInputSources()) {
        if (source.id == id) {
            return source;
        }
    }
    return std::nullopt;
}

QStringList listedIds(const LinuxInputSources& sources) {
    QStringList ids;
    for (const InputSourceDescription& source : sources.selectableInputSources()) {
        ids.append(source.id);
    }
    return ids;
}

bool listsOnlyLayouts(const LinuxInputSources& sources) {
    const QList<InputSourceDescription> all = sources.selectableInputSources();
    return !all.isEmpty() && std::all_of(all.cbegin(), all.cend(),
                                         [](const auto& source) { return !source.id.contains(u"::"); });
}

class IBusEnginesTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY") || !QDBusConnection::sessionBus().isConnected()) {
            GTEST_SKIP() << "needs an X display and a session bus (the test command provides both)";
        }
        if (!test::IBusDaemon::installed()) {
            GTEST_SKIP() << "ibus is not installed (scripts/setup.sh installs it)";
        }
    }
};

} // namespace

TEST(IBusAddressFileTest, NamesTheAddressOfALiveDaemonOnly) {
    const QByteArray written = "# This file is created by ibus-daemon, please do not modify it.\n"
                               "IBUS_ADDRESS=unix:abstract=/tmp/ibus/dbus-x,guid=0123\n"
                               "IBUS_DAEMON_PID=4242\n";
    const auto alive = [](qint64 pid) {
        return pid == 4242;
    };
    const auto gone = [](qint64) {
        return false;
    };
    EXPECT_EQ(IBusEngines::addressFromFile(written, alive), "unix:abstract=/tmp/ibus/dbus-x,guid=0123");
    EXPECT_EQ(IBusEngines::addressFromFile(written, gone), std::nullopt);
    EXPECT_EQ(IBusEngines::addressFromFile("IBUS_DAEMON_PID=4242\n", alive), std::nullopt);
    EXPECT_EQ(IBusEngines::addressFromFile("", alive), std::nullopt);
}

// Named as the daemon names it, for the display this session runs on.
TEST(IBusAddressFileTest, IsNamedForTheDisplay) {
    const QByteArray display = qgetenv("DISPLAY");
    const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
    const auto restore = qScopeGuard([&] {
        qputenv("DISPLAY", display);
        wayland.isNull() ? qunsetenv("WAYLAND_DISPLAY") : qputenv("WAYLAND_DISPLAY", wayland);
    });
    qunsetenv("IBUS_ADDRESS_FILE");
    struct Case {
        const char* display;
        const char* wayland;
        const char* ending;
    };
    for (const Case& c : {Case{":0", nullptr, "-unix-0"}, Case{":12.1", nullptr, "-unix-12"},
                          Case{"box:3.0", nullptr, "-box-3"}, Case{"", nullptr, "-unix-0"},
                          Case{":1", "wayland-1", "-unix-wayland-1"}}) {
        qputenv("DISPLAY", c.display);
        c.wayland ? qputenv("WAYLAND_DISPLAY", c.wayland) : qunsetenv("WAYLAND_DISPLAY");
        const QString path = IBusEngines::addressFilePath();
        EXPECT_TRUE(path.contains(u"/ibus/bus/") && path.endsWith(QLatin1String(c.ending)))
            << path.toStdString();
    }
    qputenv("IBUS_ADDRESS_FILE", "/tmp/named-by-the-session");
    EXPECT_EQ(IBusEngines::addressFilePath(), "/tmp/named-by-the-session");
    qunsetenv("IBUS_ADDRESS_FILE");
}

// The daemon is found through its address file: started after the sources, switched to and
// from outside, and ended.
TEST_F(IBusEnginesTest, EnginesOfTheRunningDaemonAreListedSelectedAndFollowed) {
    test::IBusDaemon daemon;
    daemon.addEngine(QStringLiteral("mivo-test-pinyin"), QStringLiteral("Test Pinyin"), QStringLiteral("zh"));
    LinuxInputSources sources;
    sources.attachSessionBus(QDBusConnection::sessionBus());
    ASSERT_TRUE(engineListEventually([&] { return listsOnlyLayouts(sources); }));

    ASSERT_TRUE(daemon.start());
    ASSERT_TRUE(engineListEventually(
        [&] { return listedSource(sources, QStringLiteral("xkb:de::deu")).has_value(); }));
    EXPECT_EQ(*listedSource(sources, QStringLiteral("xkb:de::deu")),
              (InputSourceDescription{QStringLiteral("xkb:de::deu"), QStringLiteral("German"),
                                      QStringLiteral("de")}));
    EXPECT_EQ(*listedSource(sources, QStringLiteral("mivo-test-pinyin")),
              (InputSourceDescription{QStringLiteral("mivo-test-pinyin"), QStringLiteral("Test Pinyin"),
                                      QStringLiteral("zh")}));
    // The daemon owns the layouts while it runs.
    EXPECT_FALSE(listedSource(sources, QStringLiteral("xkb:us")).has_value());

    QSignalSpy changes(&sources, &LinuxInputSources::currentInputSourceChanged);
    EXPECT_EQ(test::runTask(sources.selectInputSource(QStringLiteral("xkb:de::deu"))).status, 0);
    EXPECT_EQ(test::IBusDaemon::ibus({QStringLiteral("engine")}), "xkb:de::deu");
    EXPECT_TRUE(engineListEventually([&] { return sources.currentInputSource() == u"xkb:de::deu"; }));

    // A switch made elsewhere arrives as the daemon's signal.
    const qsizetype before = changes.size();
    ASSERT_TRUE(test::IBusDaemon::ibus({QStringLiteral("engine"), QStringLiteral("xkb:us::eng")}));
    EXPECT_TRUE(engineListEventually([&] { return sources.currentInputSource() == u"xkb:us::eng"; }));
    EXPECT_GT(changes.size(), before);

    EXPECT_EQ(test::runTask(sources.selectInputSource(QStringLiteral("xkb:de"))).status, -50);
    EXPECT_EQ(test::runTask(sources.selectInputSource(QStringLiteral("xkb:zz::none"))).status, -50);
    // Listed, but its program cannot start.
    EXPECT_EQ(test::runTask(sources.selectInputSource(QStringLiteral("mivo-test-pinyin"))).status, -1);
    EXPECT_EQ(test::IBusDaemon::ibus({QStringLiteral("engine")}), "xkb:us::eng");

    // The daemon ends: the layouts are back, with no current engine.
    daemon.stop();
    EXPECT_TRUE(engineListEventually([&] { return listsOnlyLayouts(sources); }));
    EXPECT_EQ(sources.currentInputSource(), QString());
}

TEST_F(IBusEnginesTest, ARestartedDaemonIsFollowedWithItsNewEngines) {
    test::IBusDaemon daemon;
    daemon.addEngine(QStringLiteral("mivo-test-removed"), QStringLiteral("Test Removed"),
                     QStringLiteral("ja"));
    ASSERT_TRUE(daemon.start());
    IBusEngines engines;
    ASSERT_TRUE(engineListEventually([&] { return engines.isRunning() && !engines.engines().isEmpty(); }));
    const auto has = [&](const char* id) {
        const QList<InputSourceDescription> all = engines.engines();
        return std::any_of(all.cbegin(), all.cend(),
                           [&](const auto& engine) { return engine.id == QLatin1String(id); });
    };
    EXPECT_TRUE(has("mivo-test-removed"));
    EXPECT_TRUE(has("xkb:us::eng"));

    // Replaced by a daemon without that engine: a new address, a new list.
    daemon.removeEngine(QStringLiteral("mivo-test-removed"));
    ASSERT_TRUE(daemon.start());
    EXPECT_TRUE(engineListEventually(
        [&] { return engines.isRunning() && has("xkb:us::eng") && !has("mivo-test-removed"); }));
    EXPECT_EQ(test::runTask(engines.select(QStringLiteral("mivo-test-removed"))), -50);
    EXPECT_EQ(test::runTask(engines.select(QStringLiteral("xkb:de::deu"))), 0);
    EXPECT_TRUE(engineListEventually([&] { return engines.currentEngine() == u"xkb:de::deu"; }));
}

// The daemon writes its address file as it starts by removing it, creating it empty and then
// writing into it: a reading that finds it empty is followed by the one that finds the address.
TEST_F(IBusEnginesTest, AnAddressFileFoundEmptyIsReadAgainWhenItIsWritten) {
    test::IBusDaemon daemon;
    ASSERT_TRUE(daemon.start());
    ASSERT_TRUE(daemon.waitForAddressFile());
    IBusEngines engines;
    ASSERT_TRUE(engineListEventually([&] { return engines.isRunning(); }));

    QFile file(IBusEngines::addressFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray contents = file.readAll();
    file.close();
    ASSERT_TRUE(file.remove());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Found empty: no daemon.
    ASSERT_TRUE(engineListEventually([&] { return !engines.isRunning(); }));
    file.write(contents);
    file.close();
    EXPECT_TRUE(engineListEventually([&] { return engines.isRunning() && !engines.engines().isEmpty(); }));
}

// The engines the user enabled in IBus's settings are listed, in the user's order, and a change
// made there is followed; with none enabled, every engine the daemon knows is listed again.
TEST_F(IBusEnginesTest, TheEnginesTheUserEnabledAreListedInTheUsersOrder) {
    test::IBusDaemon daemon;
    daemon.addEngine(QStringLiteral("mivo-test-pinyin"), QStringLiteral("Test Pinyin"), QStringLiteral("zh"));
    const auto enable = [&](const char* engines) {
        return daemon.gsettings({QStringLiteral("set"), QStringLiteral("org.freedesktop.ibus.general"),
                                 QStringLiteral("preload-engines"), QString::fromLatin1(engines)});
    };
    // One the daemon does not know is left out.
    ASSERT_TRUE(enable("['mivo-test-pinyin', 'mivo-test-missing', 'xkb:de::deu']"));
    ASSERT_TRUE(daemon.start());
    ASSERT_TRUE(daemon.waitForAddressFile());
    LinuxInputSources sources;
    sources.attachSessionBus(QDBusConnection::sessionBus());
    const QStringList enabled = {QStringLiteral("mivo-test-pinyin"), QStringLiteral("xkb:de::deu")};
    EXPECT_FALSE(sources.hasListed());
    // Complete when it says so: the engines the user enabled, not all the daemon knows.
    ASSERT_TRUE(engineListEventually([&] { return sources.hasListed(); }));
    EXPECT_EQ(listedIds(sources), enabled) << listedIds(sources).mid(0, 8).join(u' ').toStdString();
    EXPECT_EQ(*listedSource(sources, QStringLiteral("xkb:de::deu")),
              (InputSourceDescription{QStringLiteral("xkb:de::deu"), QStringLiteral("German"),
                                      QStringLiteral("de")}));
    // Known to the daemon, but not enabled.
    EXPECT_EQ(test::runTask(sources.selectInputSource(QStringLiteral("xkb:fr::fra"))).status, -50);
    EXPECT_EQ(test::runTask(sources.selectInputSource(QStringLiteral("xkb:de::deu"))).status, 0);

    ASSERT_TRUE(enable("['xkb:fr::fra', 'xkb:de::deu']"));
    const QStringList changed = {QStringLiteral("xkb:fr::fra"), QStringLiteral("xkb:de::deu")};
    EXPECT_TRUE(engineListEventually([&] { return listedIds(sources) == changed; }))
        << listedIds(sources).mid(0, 8).join(u' ').toStdString();
    EXPECT_EQ(test::runTask(sources.selectInputSource(QStringLiteral("xkb:fr::fra"))).status, 0);

    ASSERT_TRUE(daemon.gsettings({QStringLiteral("reset"), QStringLiteral("org.freedesktop.ibus.general"),
                                  QStringLiteral("preload-engines")}));
    EXPECT_TRUE(engineListEventually([&] {
        return listedSource(sources, QStringLiteral("mivo-test-pinyin")) &&
               listedSource(sources, QStringLiteral("xkb:us::eng"));
    }));
}
