#include "../input/input_action_test_support.h"
#include "actions/system/switch_input_method_action_handler.h"
#include "platform/linux/linux_input_sources.h"
#include "platform/sim/simulated_clock.h"
#include "support/ibus_daemon.h"
#include "support/task_helpers.h"

#include <QDBusConnection>
#include <QProcess>
#include <QStandardPaths>

namespace mivo {
namespace {

using namespace std::chrono_literals;

QString qs(const char* text) { return QString::fromUtf8(text); }

bool setLayouts(const char* layouts) {
    return QProcess::execute(qs("setxkbmap"), {qs("-layout"), qs(layouts)}) == 0;
}

// The server's first keyboard layout, as `setxkbmap -query` reads it.
QString queriedLayout() {
    QProcess process;
    process.start(qs("setxkbmap"), {qs("-query")});
    if (!process.waitForFinished(10000)) {
        return qs("(no answer)");
    }
    for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split(u'\n')) {
        if (line.startsWith(u"layout:")) {
            return line.mid(7).trimmed();
        }
    }
    return {};
}

// The code the action ends with when switching to `id`, whether it succeeds or fails.
QString runCode(const SwitchInputMethodActionHandler& handler, const char* id) {
    SimulatedClock clock;
    const RuleComponentCatalog catalog{{}, clock};
    try {
        return test::runTask(handler.execute(test::inputActionContext(
                                 catalog, {{qs("inputSource"), RuleComponentValue::string(qs(id))}})))
            .outcome.reason()
            .code;
    } catch (const RuleCodedError& error) {
        return error.code();
    }
}

// The input method action over the display's XKB layouts.
TEST(InputMethodActionSystemTest, SwitchesToAnEnabledLayoutOnly) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") || !QDBusConnection::sessionBus().isConnected()) {
        GTEST_SKIP() << "needs an X display and a session bus (the test command provides both)";
    }
    if (QStandardPaths::findExecutable(qs("setxkbmap")).isEmpty()) {
        GTEST_SKIP() << "setxkbmap is not installed";
    }
    ASSERT_TRUE(setLayouts("us,de"));
    LinuxInputSources sources;
    sources.attachSessionBus(QDBusConnection::sessionBus());
    ASSERT_TRUE(
        test::detail::spinUntil([&] { return sources.selectableInputSources().size() == 2; }, 5000ms));
    const SwitchInputMethodActionHandler handler(&sources);
    const auto run = [&](const char* id) {
        return runCode(handler, id);
    };
    EXPECT_EQ(run("xkb:de"), qs("input_method_switched"));
    EXPECT_EQ(run("xkb:fr"), qs("input_source_unavailable"));
    EXPECT_EQ(run("xkb:us"), qs("input_method_switched"));
    // Leave the shared display as the other tests expect it.
    setLayouts("us");
}

// The input method action over a real IBus daemon's engines, one of them gone since the rule
// was made.
TEST(InputMethodActionSystemTest, SwitchesTheIBusEngineAndRefusesOneThatIsGone) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") || !QDBusConnection::sessionBus().isConnected()) {
        GTEST_SKIP() << "needs an X display and a session bus (the test command provides both)";
    }
    if (!test::IBusDaemon::installed()) {
        GTEST_SKIP() << "ibus is not installed (scripts/setup.sh installs it)";
    }
    test::IBusDaemon daemon;
    daemon.addEngine(qs("mivo-test-chewing"), qs("Test Chewing"), qs("zh_TW"));
    ASSERT_TRUE(daemon.start());
    LinuxInputSources sources;
    sources.attachSessionBus(QDBusConnection::sessionBus());
    const auto listed = [&](const char* id) {
        const QList<InputSourceDescription> all = sources.selectableInputSources();
        return std::any_of(all.cbegin(), all.cend(), [&](const auto& source) { return source.id == qs(id); });
    };
    ASSERT_TRUE(test::detail::spinUntil([&] { return listed("mivo-test-chewing"); }, 30000ms));
    const SwitchInputMethodActionHandler handler(&sources);
    const auto run = [&](const char* id) {
        return runCode(handler, id);
    };
    ASSERT_TRUE(setLayouts("us"));
    EXPECT_EQ(run("xkb:de::deu"), qs("input_method_switched"));
    EXPECT_EQ(test::IBusDaemon::ibus({qs("engine")}), qs("xkb:de::deu"));
    // The keys type the engine's layout, as after IBus's own switch.
    EXPECT_EQ(queriedLayout(), qs("de"));

    daemon.removeEngine(qs("mivo-test-chewing"));
    ASSERT_TRUE(daemon.start());
    ASSERT_TRUE(test::detail::spinUntil([&] { return listed("xkb:us::eng") && !listed("mivo-test-chewing"); },
                                        30000ms));
    EXPECT_EQ(run("mivo-test-chewing"), qs("input_source_unavailable"));
    EXPECT_EQ(run("xkb:us::eng"), qs("input_method_switched"));
    EXPECT_EQ(test::IBusDaemon::ibus({qs("engine")}), qs("xkb:us::eng"));
    EXPECT_EQ(queriedLayout(), qs("us"));
}

} // namespace
} // namespace mivo
