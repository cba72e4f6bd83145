#include "engine/common_variables/common_variable_source.h"
#include "platform/sim/simulated_audio_system.h"
#include "platform/sim/simulated_clock.h"
#include "platform/sim/simulated_network_monitor.h"
#include "platform/sim/simulated_power_source.h"
#include "platform/sim/simulated_screens.h"
#include "platform/sim/simulated_window_system.h"
#include "platform/sim/simulated_workspace.h"

#include <functional>
#include <gtest/gtest.h>

namespace mivo {
namespace {

struct SimulatedSystem {
    SimulatedClock clock{QDateTime(QDate(2023, 1, 1), QTime(12, 0), Qt::UTC)};
    SimulatedAudioSystem audio;
    SimulatedPowerSource power;
    SimulatedNetworkMonitor network;
    SimulatedScreens screens;
    SimulatedWorkspace workspace{clock};
    SimulatedWindowSystem windows;
    FocusedWindowHistoryStore history;
    Platform platform{.clock = &clock,
                      .workspace = &workspace,
                      .windows = &windows,
                      .screens = &screens,
                      .audio = &audio,
                      .power = &power,
                      .network = &network};
};

std::optional<RuleComponentValue> none() { return std::nullopt; }
std::optional<RuleComponentValue> integer(qint64 value) { return RuleComponentValue::integer(value); }
std::optional<RuleComponentValue> text(const char* value) {
    return RuleComponentValue::string(QString::fromUtf8(value));
}
std::optional<RuleComponentValue> flag(bool value) { return RuleComponentValue::boolean(value); }

AudioEndpoint endpoint(const char* name, std::optional<double> volume) {
    return {{QString::fromUtf8(name).toLower(), QString::fromUtf8(name)}, volume, false};
}

TEST(PlatformCommonVariableSource, SystemKeysFromTheSimulatedServices) {
    struct Case {
        const char* what;
        std::function<void(SimulatedSystem&)> arrange;
        const char* key;
        std::optional<RuleComponentValue> expected;
    };
    const auto output = [](double volume) {
        return [volume](SimulatedSystem& s) {
            s.audio.setState(AudioState{endpoint("Speakers", volume), endpoint("Mic", 0.5), {}});
        };
    };
    const auto nothing = [](SimulatedSystem&) {
    };
    const auto frontmost = [](RunningApplication application) {
        return [application](SimulatedSystem& s) {
            s.workspace.addApplication({41, QStringLiteral("org.other"), {}, QStringLiteral("Other")});
            s.workspace.addApplication(application);
            s.workspace.setFrontmost(application.processIdentifier);
        };
    };
    const RunningApplication editor{42, QStringLiteral(" org.example.Editor\n"),
                                    QStringLiteral("/usr/share/applications/org.example.Editor.desktop"),
                                    QStringLiteral("Editor")};
    const RunningApplication unnamed{43, {}, QStringLiteral("/usr/bin/tool"), QStringLiteral("  ")};
    const auto application = [](RuleApplicationReference reference) {
        return std::optional(RuleComponentValue::application(std::move(reference)));
    };
    const auto noInput = [](SimulatedSystem& s) {
        s.audio.setState(AudioState{endpoint("Speakers", 0.4), {}, {}});
    };
    const auto focused = [editor](SimulatedSystem& s) {
        s.workspace.addApplication(editor);
        s.workspace.setFrontmost(editor.processIdentifier);
        s.windows.setWindows({{7, 42, QStringLiteral("Notes"), QRect(10, 20, 640, 480), false}});
        s.windows.setActiveWindow(7);
    };
    const auto previous = [editor](SimulatedSystem& s) {
        s.history.setPreviousSnapshot(ApplicationWindowSnapshot{QStringLiteral("Editor"),
                                                                QStringLiteral("org.example.Editor"),
                                                                {},
                                                                42,
                                                                QStringLiteral("Old"),
                                                                QStringLiteral("9"),
                                                                {1, 2, 3, 4},
                                                                true});
    };
    const auto number = [](double value) {
        return std::optional(RuleComponentValue::number(value));
    };
    RuleComponentValue::Dictionary focusedPayload{
        {QStringLiteral("application"),
         RuleComponentValue::application(
             {QStringLiteral("Editor"), QStringLiteral("org.example.Editor"),
              QStringLiteral("/usr/share/applications/org.example.Editor.desktop")})},
        {QStringLiteral("appName"), RuleComponentValue::string(QStringLiteral("Editor"))},
        {QStringLiteral("bundleID"), RuleComponentValue::string(QStringLiteral(" org.example.Editor\n"))},
        {QStringLiteral("processID"), RuleComponentValue::integer(42)},
        {QStringLiteral("windowTitle"), RuleComponentValue::string(QStringLiteral("Notes"))},
        {QStringLiteral("windowID"), RuleComponentValue::string(QStringLiteral("7"))},
        {QStringLiteral("windowX"), RuleComponentValue::number(10)},
        {QStringLiteral("windowY"), RuleComponentValue::number(20)},
        {QStringLiteral("windowWidth"), RuleComponentValue::number(640)},
        {QStringLiteral("windowHeight"), RuleComponentValue::number(480)},
        {QStringLiteral("isMinimized"), RuleComponentValue::boolean(false)},
    };
    const Case cases[] = {
        {"focused window", focused, "common.focused-window", RuleComponentValue::dictionary(focusedPayload)},
        {"focused window title", focused, "common.focused-window-title", text("Notes")},
        {"focused window x", focused, "common.focused-window-x", number(10)},
        {"focused window y", focused, "common.focused-window-y", number(20)},
        {"focused window width", focused, "common.focused-window-width", number(640)},
        {"focused window height", focused, "common.focused-window-height", number(480)},
        {"no active window", nothing, "common.focused-window-title", none()},
        {"active window of no application",
         [](SimulatedSystem& s) {
             s.windows.setWindows({{7, 99, QStringLiteral("Stray"), {}, false}});
             s.windows.setActiveWindow(7);
         },
         "common.focused-window", none()},
        {"previous window without a frontmost application", previous,
         "common.previously-focused-window-title", text("Old")},
        {"previous window height", previous, "common.previously-focused-window-height", number(4)},
        {"no previous window", focused, "common.previously-focused-window-x", none()},
        {"no clipboard mirror", nothing, "common.clipboard-text", none()},
        {"unknown window key", focused, "common.focused-window-depth", none()},
        {"unknown key", nothing, "common.no-such-thing", none()},
        {"running applications are not a system key", nothing, "common.running-applications", none()},
        {"volume 0.125", output(0.125), "common.output-volume", integer(13)},
        {"volume 0", output(0.0), "common.output-volume", integer(0)},
        {"volume 1", output(1.0), "common.output-volume", integer(100)},
        {"output name", output(0.5), "common.audio-output-device-name", text("Speakers")},
        {"input volume", output(0.5), "common.input-volume", integer(50)},
        {"no input: no input name", noInput, "common.audio-input-device-name", none()},
        {"no input: no input volume", noInput, "common.input-volume", none()},
        {"no input: output still there", noInput, "common.output-volume", integer(40)},
        {"no sound server", [](SimulatedSystem& s) { s.audio.setState(std::nullopt); },
         "common.audio-output-device-name", none()},
        {"Wi-Fi name", nothing, "common.wifi-network-name", text("Simulated Wi-Fi")},
        {"empty Wi-Fi name",
         [](SimulatedSystem& s) {
             s.network.setState({true, QString(), false});
         },
         "common.wifi-network-name", none()},
        {"VPN",
         [](SimulatedSystem& s) {
             s.network.setState({true, std::nullopt, true});
         },
         "common.vpn-is-active", flag(true)},
        {"disconnected", [](SimulatedSystem& s) { s.network.setState({}); }, "common.network-is-connected",
         flag(false)},
        {"battery level rounds",
         [](SimulatedSystem& s) {
             s.power.setState({PowerState::Source::battery, 57.5, false, false});
         },
         "common.battery-level", integer(58)},
        {"no battery: no level",
         [](SimulatedSystem& s) {
             s.power.setState({PowerState::Source::powerAdapter, std::nullopt, false, false});
         },
         "common.battery-level", none()},
        {"no battery: source still given", [](SimulatedSystem& s) { s.power.setState({}); },
         "common.power-source", text("unknown")},
        {"power adapter", nothing, "common.power-source", text("powerAdapter")},
        {"low power mode",
         [](SimulatedSystem& s) {
             s.power.setState({PowerState::Source::battery, 20.0, false, true});
         },
         "common.low-power-mode", flag(true)},
        {"one display", nothing, "common.connected-display-count", integer(1)},
        {"every output off", [](SimulatedSystem& s) { s.screens.setScreens({}); },
         "common.connected-display-count", integer(0)},
        {"displays unknown", [](SimulatedSystem& s) { s.screens.setUnknown(); },
         "common.connected-display-count", none()},
        {"frontmost name", frontmost(editor), "common.frontmost-app-name", text("Editor")},
        {"frontmost identifier as it stands", frontmost(editor), "common.frontmost-bundle-id",
         text(" org.example.Editor\n")},
        {"frontmost reference trimmed", frontmost(editor), "common.frontmost-application",
         application({QStringLiteral("Editor"), QStringLiteral("org.example.Editor"),
                      QStringLiteral("/usr/share/applications/org.example.Editor.desktop")})},
        {"blank name left out of the reference", frontmost(unnamed), "common.frontmost-application",
         application({{}, {}, QStringLiteral("/usr/bin/tool")})},
        {"unknown identifier gives empty text", frontmost(unnamed), "common.frontmost-bundle-id", text("")},
        {"no frontmost application", nothing, "common.frontmost-app-name", none()},
        {"frontmost process not listed", [](SimulatedSystem& s) { s.workspace.setFrontmost(7); },
         "common.frontmost-application", none()},
        {"time zone", [](SimulatedSystem& s) { s.clock.setTimeZone(QTimeZone("Europe/Berlin")); },
         "common.current-time-zone", text("Europe/Berlin")},
    };
    for (const Case& c : cases) {
        SimulatedSystem system;
        c.arrange(system);
        const PlatformCommonVariableSource source(system.platform, QStringLiteral("en_US"), &system.history);
        EXPECT_EQ(source.value(QString::fromUtf8(c.key), system.clock.now()), c.expected) << c.what;
    }
}

TEST(PlatformCommonVariableSource, CalendarKeysFollowTheLocalesWeekRules) {
    const QDateTime newYear(QDate(2023, 1, 1), QTime(12, 0), Qt::UTC);
    struct Case {
        const char* locale;
        qint64 week;
        const char* weekday;
        const char* month;
    };
    // 1 January 2023 is a Sunday: the first day of week 1 where weeks start on Sunday, and the
    // last day of week 52 of 2022 under the ISO-like German rules.
    const Case cases[] = {{"en_US", 1, "Sunday", "January"}, {"de_DE", 52, "Sonntag", "Januar"}};
    for (const Case& c : cases) {
        const auto values = commonDateTimeValues(newYear, QTimeZone::utc(), QString::fromUtf8(c.locale));
        EXPECT_EQ(values.at(QStringLiteral("common.current-week-number")),
                  RuleComponentValue::integer(c.week))
            << c.locale;
        EXPECT_EQ(values.at(QStringLiteral("common.current-year")), RuleComponentValue::integer(2023))
            << c.locale;
        EXPECT_EQ(values.at(QStringLiteral("common.current-day-of-the-week")),
                  RuleComponentValue::string(QString::fromUtf8(c.weekday)))
            << c.locale;
        EXPECT_EQ(values.at(QStringLiteral("common.current-month")),
                  RuleComponentValue::string(QString::fromUtf8(c.month)))
            << c.locale;
        EXPECT_EQ(values.at(QStringLiteral("common.weekend-or-weekday")), RuleComponentValue::boolean(true))
            << c.locale;
        EXPECT_EQ(values.at(QStringLiteral("common.current-date")),
                  RuleComponentValue::date(QDateTime(QDate(2023, 1, 1), QTime(0, 0), Qt::UTC)))
            << c.locale;
    }
}

TEST(PlatformCommonVariableSource, TheDayStartsAtTheFirstTimeThatExists) {
    // Santiago skipped 2023-09-03 00:00: the clocks went from 23:59:59 (-04) to 01:00 (-03).
    const QDateTime noon(QDate(2023, 9, 3), QTime(15, 0), Qt::UTC);
    const auto values = commonDateTimeValues(noon, QTimeZone("America/Santiago"), QStringLiteral("es_CL"));
    EXPECT_EQ(values.at(QStringLiteral("common.current-date")),
              RuleComponentValue::date(QDateTime(QDate(2023, 9, 3), QTime(4, 0), Qt::UTC)));
    EXPECT_EQ(values.at(QStringLiteral("common.weekend-or-weekday")), RuleComponentValue::boolean(true));
}

} // namespace
} // namespace mivo
