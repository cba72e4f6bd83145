#include "../input/input_action_test_support.h"
#include "actions/action_handlers.h"
#include "actions/system/lock_screen_action_handler.h"
#include "actions/system/power_state_action_handler.h"
#include "actions/system/set_appearance_action_handler.h"
#include "actions/system/sleep_computer_action_handler.h"
#include "actions/system/start_screen_saver_action_handler.h"
#include "actions/system/switch_input_method_action_handler.h"
#include "platform/sim/simulated_input_sources.h"
#include "platform/sim/simulated_platform.h"
#include "timed_action_run.h"

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace mivo {
namespace {

using namespace std::chrono_literals;
using V = RuleLoggerLoggedValue;
using Request = SimulatedSystemControl::Request;
using Status = SystemRequestAnswer::Status;

V text(const char* value) { return V::string(QString::fromUtf8(value)); }
QString qs(const char* value) { return QString::fromUtf8(value); }

const SystemRequestAnswer kRefused{Status::refused, qs("org.freedesktop.DBus.Error.AccessDenied"),
                                   qs("Not allowed.")};

/// A coded error a test throws from an injected operation.
class ForeignError final : public RuleCodedError {
public:
    ForeignError()
        : RuleCodedError(qs("foreign_failure"), qs("Something else went wrong.")) {}
};

class SystemControlActionsTest : public ::testing::Test {
protected:
    SimulatedPlatform desktop;
    RuleComponentCatalog catalog{{}, desktop.clock};

    RuleActionContext context(RuleComponentValue::Dictionary values = {}, CancellationToken token = {}) {
        return test::inputActionContext(catalog, std::move(values), std::move(token));
    }
    test::TimedActionRun run(const RuleActionHandler& handler, RuleComponentValue::Dictionary values = {},
                             CancellationToken token = {},
                             const std::function<void(Clock::Duration)>& onStep = {}) {
        return test::runOnClock(desktop.clock, handler.execute(context(std::move(values), std::move(token))),
                                10ms, 30s, onStep);
    }
    QStringList apiLog(const test::TimedActionRun& ended) {
        const auto found = ended.logged().find(qs("apiLog"));
        return found == ended.logged().end() ? QStringList() : found->second.asString()->split(u'\n');
    }
};

TEST_F(SystemControlActionsTest, RegistryHoldsEveryKeyOnce) {
    QStringList keys;
    for (const auto& handler : makeActionHandlers(desktop.platform)) {
        keys.append(handler->componentKey().rawValue());
    }
    for (const char* key :
         {"action.system.lock-screen", "action.system.set-system-appearance",
          "action.system.restart-computer", "action.system.shut-down-computer",
          "action.system.sleep-computer", "action.system.start-screen-saver",
          "action.system.switch-input-method", "action.system.set-volume",
          "action.system.mute-or-unmute-audio", "action.system.switch-audio-output-device"}) {
        EXPECT_EQ(keys.count(qs(key)), 1) << key;
    }
}

// One table for the lock action: the real request on the simulated machine, replaced requests,
// refusals and a stop before anything was sent.
TEST_F(SystemControlActionsTest, LockScreen) {
    const RuleLoggerDetails returnedByFake{{qs("apiCalled"), V::boolean(true)}};
    struct Case {
        const char* name;
        std::function<void(SimulatedSystemControl&)> setUp;
        LockScreenActionHandler::SendShortcut replaced; // none: the real request
        bool cancelled;
        const char* ending;
        std::optional<bool> apiCalled;
        QStringList log;
        int lockRequests;
    };
    const QString sent = qs("CGEvent.post(Control-Command-Q keyDown+keyUp): void");
    const QString notWaited =
        qs("verification.com.apple.screensaver.didLock: not_waited_after_shortcut_send");
    const Case cases[] = {
        {"sent", {}, {}, false, "lock_screen_request_sent", true, {sent, notWaited}, 1},
        {"empty answer",
         {},
         []() -> QCoro::Task<RuleLoggerDetails> { co_return RuleLoggerDetails{}; },
         false,
         "lock_screen_request_sent",
         false,
         {notWaited},
         0},
        {"own error",
         {},
         []() -> QCoro::Task<RuleLoggerDetails> {
             throw LockScreenActionError(LockScreenActionError::Case::eventCreationFailed,
                                         {{qs("apiReturned"), text("CGEvent_creation_failed")}});
             co_return RuleLoggerDetails{};
         },
         false,
         "lock_screen_event_creation_failed",
         std::nullopt,
         {},
         0},
        {"foreign error",
         {},
         []() -> QCoro::Task<RuleLoggerDetails> {
             throw ForeignError();
             co_return RuleLoggerDetails{};
         },
         false,
         "lock_screen_shortcut_send_failed",
         false,
         {},
         0},
        {"refused",
         [](SimulatedSystemControl& s) { s.setAnswer(Request::lock, kRefused); },
         {},
         false,
         "lock_screen_shortcut_send_failed",
         true,
         {qs("CGEvent.post(Control-Command-Q keyDown+keyUp): error: "
             "org.freedesktop.DBus.Error.AccessDenied")},
         1},
        {"no session",
         [](SimulatedSystemControl& s) {
             s.setAnswer(Request::lock, {Status::unavailable, {}, {}});
         },
         {},
         false,
         "lock_screen_shortcut_send_failed",
         false,
         {qs("CGEvent.post(Control-Command-Q keyDown+keyUp): error: unavailable")},
         1},
        {"stopped first", {}, {}, true, "", std::nullopt, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedPlatform fresh;
        RuleComponentCatalog freshCatalog{{}, fresh.clock};
        if (c.setUp) {
            c.setUp(fresh.systemControl);
        }
        const LockScreenActionHandler handler(
            c.replaced ? c.replaced : LockScreenActionHandler::sendLockScreenRequest(fresh.systemControl));
        CancellationSource stop;
        if (c.cancelled) {
            stop.cancel();
        }
        const test::TimedActionRun ended = test::runOnClock(
            fresh.clock, handler.execute(test::inputActionContext(freshCatalog, {}, stop.token())));
        EXPECT_EQ(ended.cancelled, c.cancelled);
        EXPECT_EQ(ended.ending(), qs(c.ending));
        if (c.apiCalled) {
            EXPECT_EQ(ended.logged().at(qs("apiCalled")), V::boolean(*c.apiCalled));
        }
        EXPECT_EQ(apiLog(ended), c.log);
        EXPECT_EQ(fresh.systemControl.requests().count(Request::lock), c.lockRequests);
        if (qs(c.ending) == u"lock_screen_request_sent") {
            EXPECT_EQ(ended.logged().at(qs("verification")),
                      V::object({{qs("status"), text("not_waited")},
                                 {qs("notification"), text("com.apple.screenIsLocked")},
                                 {qs("timeoutMs"), V::integer(3000)},
                                 {qs("observed"), V::boolean(false)}}));
        }
        if (qs(c.name) == u"own error") {
            EXPECT_EQ(ended.logged(),
                      (RuleLoggerDetails{{qs("apiReturned"), text("CGEvent_creation_failed")}}));
        }
    }
}

// One table for restart and shut-down: confirmation by the will-power-off announcement, counted
// from the start of the request.
TEST_F(SystemControlActionsTest, RestartAndShutDown) {
    struct Case {
        const char* name;
        PowerStateOperation operation;
        std::function<void(SimulatedPlatform&)> setUp;
        /// Emitted by the test at this time, when set.
        std::optional<Clock::Duration> announceAt;
        std::optional<Clock::Duration> stopAt;
        const char* ending;
        Clock::Duration at;
        std::optional<bool> apiCalled;
        const char* verification;
    };
    const auto silent = [](SimulatedPlatform& p) {
        p.systemControl.setAnnouncesEvents(false);
    };
    const Case cases[] = {
        {"restart confirmed",
         PowerStateOperation::restart,
         {},
         {},
         {},
         "restart_computer_will_power_off_confirmed",
         0ms,
         true,
         "will_power_off_observed"},
        {"shut down confirmed",
         PowerStateOperation::shutDown,
         {},
         {},
         {},
         "shut_down_computer_will_power_off_confirmed",
         0ms,
         true,
         "will_power_off_observed"},
        {"no announcement",
         PowerStateOperation::restart,
         silent,
         {},
         {},
         "restart_computer_verification_timed_out",
         3s,
         true,
         "timed_out"},
        {"shut down not announced",
         PowerStateOperation::shutDown,
         silent,
         {},
         {},
         "shut_down_computer_verification_timed_out",
         3s,
         true,
         "timed_out"},
        {"refused",
         PowerStateOperation::restart,
         [](SimulatedPlatform& p) { p.systemControl.setAnswer(Request::reboot, kRefused); },
         {},
         {},
         "restart_computer_request_failed",
         0ms,
         true,
         "pending"},
        {"not sent in tests",
         PowerStateOperation::shutDown,
         [](SimulatedPlatform& p) {
             p.systemControl.setAnswer(Request::powerOff, {Status::unsupported, {}, {}});
         },
         {},
         {},
         "shut_down_computer_request_failed",
         0ms,
         false,
         "pending"},
        {"no answer in 10 s",
         PowerStateOperation::shutDown,
         [](SimulatedPlatform& p) { p.systemControl.setDelay(Request::powerOff, 20s); },
         {},
         {},
         "shut_down_computer_request_failed",
         10s,
         false,
         "not_confirmed"},
        {"slow request outlives the window",
         PowerStateOperation::restart,
         [&](SimulatedPlatform& p) {
             silent(p);
             p.systemControl.setDelay(Request::reboot, 4s);
         },
         {},
         {},
         "restart_computer_verification_timed_out",
         4s,
         true,
         "timed_out"},
        {"announced while the request is out",
         PowerStateOperation::restart,
         [&](SimulatedPlatform& p) {
             silent(p);
             p.systemControl.setDelay(Request::reboot, 1s);
         },
         500ms,
         {},
         "restart_computer_will_power_off_confirmed",
         1s,
         true,
         "will_power_off_observed"},
        {"stopped during the wait", PowerStateOperation::restart, silent, {}, 1s, "", 1s, {}, nullptr},
        {"stopped during the request",
         PowerStateOperation::restart,
         [](SimulatedPlatform& p) { p.systemControl.setDelay(Request::reboot, 5s); },
         {},
         1s,
         "",
         1s,
         {},
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedPlatform fresh;
        RuleComponentCatalog freshCatalog{{}, fresh.clock};
        if (c.setUp) {
            c.setUp(fresh);
        }
        const PowerStateActionHandler handler(
            RuleComponentKey(PowerStateActionHandler::componentKeyText(c.operation)), c.operation,
            PowerStateActionHandler::requestThroughSystem(c.operation, fresh.systemControl, fresh.clock),
            SessionNotificationWaiter::factory(fresh.sessionEvents, &SessionEvents::willPowerOff,
                                               fresh.clock));
        CancellationSource stop;
        auto task = handler.execute(test::inputActionContext(freshCatalog, {}, stop.token()));
        const test::TimedActionRun ended =
            test::runOnClock(fresh.clock, std::move(task), 10ms, 30s, [&](Clock::Duration now) {
                if (c.announceAt && now == *c.announceAt) {
                    fresh.sessionEvents.powerOff();
                }
                if (c.stopAt && now == *c.stopAt) {
                    stop.cancel();
                }
            });
        // Requests outlive a stop or a time-out; let them end.
        fresh.clock.advance(30s);
        EXPECT_EQ(ended.cancelled, c.stopAt.has_value());
        EXPECT_EQ(ended.ending(), qs(c.ending));
        EXPECT_EQ(ended.at, c.at);
        if (c.apiCalled) {
            EXPECT_EQ(ended.logged().at(qs("apiCalled")), V::boolean(*c.apiCalled));
        }
        if (c.verification) {
            EXPECT_EQ(ended.logged().at(qs("verification")).asObject()->at(qs("status")),
                      text(c.verification));
        }
    }
}

// The messages of the power errors, built from the operation and the source error.
TEST(PowerStateActionError, MessagesNameTheOperation) {
    const RuleLoggerErrorInfo timeout =
        RuleLoggerErrorInfo::make(RuleCodedError(qs("action_process_timeout"), qs("x")));
    using Case = PowerStateActionError::Case;
    EXPECT_EQ(
        PowerStateActionError(Case::requestFailed, PowerStateOperation::shutDown, {}, timeout).message(),
        qs("The shutdown request timed out after 10 seconds."));
    EXPECT_EQ(PowerStateActionError(Case::requestFailed, PowerStateOperation::restart, {}).message(),
              qs("The restart request failed."));
    EXPECT_EQ(PowerStateActionError(Case::verificationTimedOut, PowerStateOperation::shutDown, {}).message(),
              qs("Mivo could not confirm that the computer began to shut down within 3 seconds."));
    EXPECT_EQ(PowerStateActionError(Case::verificationFailed, PowerStateOperation::restart, {}).code(),
              qs("restart_computer_verification_failed"));
}

// The waiter counts an announcement only once armed; the first result wins.
TEST_F(SystemControlActionsTest, AnnouncementBeforeArmingIsIgnored) {
    const auto waiter =
        SessionNotificationWaiter::make(desktop.sessionEvents, &SessionEvents::willSleep, desktop.clock, 3s);
    desktop.sessionEvents.sleep();
    waiter->arm();
    std::optional<bool> answer;
    auto waiting = [](std::shared_ptr<SessionNotificationWaiter> w,
                      std::optional<bool>& out) -> QCoro::Task<void> {
        out = co_await w->wait({});
    }(waiter, answer);
    desktop.clock.advance(1s);
    EXPECT_FALSE(answer.has_value()) << "the early announcement counted";
    desktop.sessionEvents.sleep();
    desktop.clock.advance(10ms);
    EXPECT_EQ(answer, std::optional(true));
    desktop.clock.advance(5s);
    waiter->cancel();
    EXPECT_EQ(answer, std::optional(true)) << "a later timeout or cancel changed the result";
}

// One table for the sleep action, with a stop during a slow request ending as a stop.
TEST_F(SystemControlActionsTest, SleepComputer) {
    struct Case {
        const char* name;
        std::function<void(SimulatedPlatform&)> setUp;
        std::optional<Clock::Duration> stopAt;
        const char* ending;
        Clock::Duration at;
        std::optional<bool> apiCalled;
        const char* verification;
        bool suspendSent;
    };
    const Case cases[] = {
        {"asleep", {}, {}, "sleep_computer_requested", 0ms, true, "will_sleep_observed", true},
        {"cannot sleep",
         [](SimulatedPlatform& p) { p.systemControl.setSleepAvailability(SleepAvailability::unavailable); },
         {},
         "sleep_computer_unavailable",
         0ms,
         false,
         "not_performed",
         false},
        {"no power manager",
         [](SimulatedPlatform& p) {
             p.systemControl.setSleepAvailability(SleepAvailability::powerManagementUnavailable);
         },
         {},
         "sleep_computer_power_management_unavailable",
         0ms,
         false,
         "not_performed",
         false},
        {"refused",
         [](SimulatedPlatform& p) { p.systemControl.setAnswer(Request::suspend, kRefused); },
         {},
         "sleep_computer_request_failed",
         0ms,
         true,
         "not_confirmed",
         true},
        {"not announced",
         [](SimulatedPlatform& p) { p.systemControl.setAnnouncesEvents(false); },
         {},
         "sleep_computer_verification_timed_out",
         3s,
         true,
         "timed_out",
         true},
        {"stopped during a slow request",
         [](SimulatedPlatform& p) { p.systemControl.setDelay(Request::suspend, 5s); },
         1s,
         "",
         1s,
         {},
         nullptr,
         true},
        {"stopped during the wait",
         [](SimulatedPlatform& p) { p.systemControl.setAnnouncesEvents(false); },
         1s,
         "",
         1s,
         {},
         nullptr,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedPlatform fresh;
        RuleComponentCatalog freshCatalog{{}, fresh.clock};
        if (c.setUp) {
            c.setUp(fresh);
        }
        const SleepComputerActionHandler handler(
            SleepComputerActionHandler::requestSystemSleep(fresh.systemControl, fresh.clock),
            SessionNotificationWaiter::factory(fresh.sessionEvents, &SessionEvents::willSleep, fresh.clock));
        CancellationSource stop;
        const test::TimedActionRun ended = test::runOnClock(
            fresh.clock, handler.execute(test::inputActionContext(freshCatalog, {}, stop.token())), 10ms, 30s,
            [&](Clock::Duration now) {
                if (c.stopAt && now == *c.stopAt) {
                    stop.cancel();
                }
            });
        // Requests outlive a stop or a time-out; let them end.
        fresh.clock.advance(30s);
        EXPECT_EQ(ended.cancelled, c.stopAt.has_value());
        EXPECT_EQ(ended.ending(), qs(c.ending));
        EXPECT_EQ(ended.at, c.at);
        if (c.apiCalled) {
            EXPECT_EQ(ended.logged().at(qs("apiCalled")), V::boolean(*c.apiCalled));
        }
        if (c.verification) {
            EXPECT_EQ(ended.logged().at(qs("verification")).asObject()->at(qs("status")),
                      text(c.verification));
        }
        EXPECT_EQ(fresh.systemControl.requests().contains(Request::suspend), c.suspendSent);
        if (qs(c.name) == u"refused") {
            EXPECT_EQ(ended.logged().at(qs("apiReturned")),
                      V::object({{qs("api"), text("IOPMSleepSystem")},
                                 {qs("returned"), V::boolean(false)},
                                 {qs("error"), text("org.freedesktop.DBus.Error.AccessDenied")}}));
        }
        if (qs(c.name) == u"not announced") {
            EXPECT_EQ(apiLog(ended).constLast(),
                      qs("verification.NSWorkspace.willSleepNotification: timed_out_3000ms"));
        }
    }
}

// One table for the screen saver, with a stop during a slow request ending as a stop.
TEST_F(SystemControlActionsTest, StartScreenSaver) {
    const QString api = qs("/usr/bin/open -a /System/Library/CoreServices/ScreenSaverEngine.app");
    struct Case {
        const char* name;
        std::function<void(SimulatedSystemControl&)> setUp;
        std::optional<Clock::Duration> stopAt;
        const char* ending;
        Clock::Duration at;
        std::optional<bool> apiCalled;
        const char* verification;
        const char* lastLine;
        bool startSent;
    };
    const Case cases[] = {
        {"already running",
         [](SimulatedSystemControl& s) { s.setScreenSaverActive(true); },
         {},
         "screen_saver_already_running",
         0ms,
         false,
         "already_running",
         "verification.ScreenSaverEngine.isRunning: true (already_running)",
         false},
        {"starts at once",
         {},
         {},
         "screen_saver_started",
         0ms,
         true,
         "confirmed",
         "verification.ScreenSaverEngine.isRunning: true",
         true},
        {"starts a second later",
         [](SimulatedSystemControl& s) { s.setScreenSaverStartDelay(1s); },
         {},
         "screen_saver_started",
         1s,
         true,
         "confirmed",
         "verification.ScreenSaverEngine.isRunning: true",
         true},
        {"never runs",
         [](SimulatedSystemControl& s) { s.setScreenSaverStartDelay(std::nullopt); },
         {},
         "screen_saver_verification_timed_out",
         3s,
         true,
         "timed_out",
         "verification.ScreenSaverEngine.isRunning: false (timed_out_3000ms)",
         true},
        {"refused",
         [](SimulatedSystemControl& s) { s.setAnswer(Request::startScreenSaver, kRefused); },
         {},
         "screen_saver_request_failed",
         0ms,
         true,
         "pending",
         nullptr,
         true},
        {"no answer",
         [](SimulatedSystemControl& s) { s.setDelay(Request::startScreenSaver, 20s); },
         {},
         "screen_saver_request_timed_out",
         10s,
         false,
         "pending",
         nullptr,
         true},
        {"stopped during a slow request",
         [](SimulatedSystemControl& s) { s.setDelay(Request::startScreenSaver, 5s); },
         1s,
         "",
         1s,
         {},
         nullptr,
         nullptr,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedPlatform fresh;
        RuleComponentCatalog freshCatalog{{}, fresh.clock};
        if (c.setUp) {
            c.setUp(fresh.systemControl);
        }
        const auto running = StartScreenSaverActionHandler::runningThroughSystem(fresh.systemControl);
        const StartScreenSaverActionHandler handler(
            StartScreenSaverActionHandler::startThroughSystem(fresh.systemControl, fresh.clock), running,
            StartScreenSaverActionHandler::pollingVerification(running, fresh.clock));
        CancellationSource stop;
        const test::TimedActionRun ended = test::runOnClock(
            fresh.clock, handler.execute(test::inputActionContext(freshCatalog, {}, stop.token())), 10ms, 30s,
            [&](Clock::Duration now) {
                if (c.stopAt && now == *c.stopAt) {
                    stop.cancel();
                }
            });
        // Requests outlive a stop or a time-out; let them end.
        fresh.clock.advance(30s);
        EXPECT_EQ(ended.cancelled, c.stopAt.has_value());
        EXPECT_EQ(ended.ending(), qs(c.ending));
        EXPECT_EQ(ended.at, c.at);
        if (c.apiCalled) {
            EXPECT_EQ(ended.logged().at(qs("apiCalled")), V::boolean(*c.apiCalled));
        }
        if (c.verification) {
            EXPECT_EQ(ended.logged().at(qs("verification")).asObject()->at(qs("status")),
                      text(c.verification));
        }
        if (c.lastLine) {
            EXPECT_EQ(apiLog(ended).constLast(), qs(c.lastLine));
        }
        EXPECT_EQ(fresh.systemControl.requests().contains(Request::startScreenSaver), c.startSent);
        if (qs(c.name) == u"no answer") {
            EXPECT_EQ(ended.logged().at(qs("apiReturned")).asObject()->at(qs("processStarted")),
                      V::boolean(true));
        }
    }
}

// One table for the appearance action, with replaced request and reading.
TEST_F(SystemControlActionsTest, SetAppearance) {
    struct Case {
        const char* name;
        std::optional<RuleComponentValue> appearance;
        const char* before;
        /// What the request leaves the desktop showing; none: it fails.
        std::optional<const char*> after;
        const char* ending;
        QStringList requests;
        const char* verification;
    };
    const Case cases[] = {
        {"already dark",
         RuleComponentValue::string(qs("dark")),
         "dark",
         "dark",
         "appearance_already_set",
         {},
         "already_set"},
        {"to dark",
         RuleComponentValue::string(qs("dark")),
         "light",
         "dark",
         "appearance_set",
         {qs("dark")},
         "confirmed"},
        {"to light",
         RuleComponentValue::string(qs("light")),
         "dark",
         "light",
         "appearance_set",
         {qs("light")},
         "confirmed"},
        {"capitalised",
         RuleComponentValue::string(qs("Dark")),
         "light",
         "light",
         "appearance_invalid_value",
         {},
         "pending"},
        {"missing", std::nullopt, "light", "light", "action_missing_parameter", {}, nullptr},
        {"request fails",
         RuleComponentValue::string(qs("dark")),
         "light",
         std::nullopt,
         "appearance_request_failed",
         {qs("dark")},
         "not_confirmed"},
        {"does not take",
         RuleComponentValue::string(qs("dark")),
         "light",
         "light",
         "appearance_verification_mismatch",
         {qs("dark")},
         "mismatch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString shown = qs(c.before);
        QStringList requests;
        const SetAppearanceActionHandler handler(
            [&](QString requested, CancellationToken) -> QCoro::Task<RuleLoggerDetails> {
                requests.append(requested);
                if (!c.after) {
                    throw ForeignError();
                }
                shown = qs(*c.after);
                co_return RuleLoggerDetails{{qs("apiCalled"), V::boolean(true)},
                                            {qs("apiReturned"), text("success")},
                                            {qs("target"), text("overridden")}};
            },
            [&] { return shown; });
        RuleComponentValue::Dictionary values;
        if (c.appearance) {
            values.emplace(qs("appearance"), *c.appearance);
        }
        const test::TimedActionRun ended = run(handler, values);
        EXPECT_EQ(ended.ending(), qs(c.ending));
        EXPECT_EQ(requests, c.requests);
        if (c.verification) {
            EXPECT_EQ(ended.logged().at(qs("verification")).asObject()->at(qs("status")),
                      text(c.verification));
        }
        if (qs(c.name) == u"to dark") {
            EXPECT_EQ(ended.logged().at(qs("target")),
                      V::object({{qs("scope"), text("system appearance")}, {qs("before"), text("light")}}))
                << "the request's own target does not replace the reading from before";
            EXPECT_EQ(ended.logged().at(qs("apiCalled")), V::boolean(true));
        }
        if (qs(c.name) == u"request fails") {
            const auto& verification = *ended.logged().at(qs("verification")).asObject();
            EXPECT_EQ(verification.at(qs("error")).asObject()->at(qs("stableCode")), text("foreign_failure"));
        }
    }
}

// The appearance action as the application composes it on the simulated desktop: the request
// goes to the desktop's appearance service, which records it, and no program runs.
TEST_F(SystemControlActionsTest, SetAppearanceOnTheSimulatedDesktop) {
    // A gsettings that leaves a mark, should the action reach for the host's setting.
    QTemporaryDir tools;
    ASSERT_TRUE(tools.isValid());
    const QString mark = tools.filePath(qs("ran"));
    QFile script(tools.filePath(qs("gsettings")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\ntouch '%1'\n").arg(mark).toUtf8());
    script.close();
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", tools.path().toUtf8() + ':' + savedPath);

    const V sent =
        V::object({{qs("api"), text("System Events AppleScript")}, {qs("returned"), text("success")}});
    struct Case {
        const char* name;
        SystemRequestAnswer answer;
        bool follows;
        const char* ending;
        bool apiCalled;
        V apiReturned;
        bool darkAfter;
    };
    const Case cases[] = {
        {"taken", {}, true, "appearance_set", true, sent, true},
        {"refused",
         {Status::refused, qs("nonzero_exit"), qs("No such schema.")},
         true,
         "appearance_request_failed",
         true,
         V::object({{qs("api"), text("System Events AppleScript")},
                    {qs("returned"), V::boolean(false)},
                    {qs("status"), text("refused")},
                    {qs("error"), text("nonzero_exit")},
                    {qs("message"), text("No such schema.")}}),
         false},
        {"no service",
         {Status::unavailable, {}, qs("gsettings could not be started.")},
         true,
         "appearance_request_failed",
         false,
         V::object({{qs("api"), text("System Events AppleScript")},
                    {qs("returned"), V::boolean(false)},
                    {qs("status"), text("unavailable")},
                    {qs("error"), V::null()},
                    {qs("message"), text("gsettings could not be started.")}}),
         false},
        {"taken but not shown", {}, false, "appearance_verification_mismatch", true, sent, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedPlatform fresh;
        RuleComponentCatalog freshCatalog{{}, fresh.clock};
        fresh.appearance.setRequestAnswer(c.answer);
        fresh.appearance.setFollowsRequests(c.follows);
        QList<RuleActionRegistry::Handler> handlers = makeActionHandlers(fresh.platform);
        const auto handler = std::find_if(handlers.begin(), handlers.end(), [](const auto& candidate) {
            return candidate->componentKey().rawValue() == u"action.system.set-system-appearance";
        });
        ASSERT_NE(handler, handlers.end());
        const test::TimedActionRun ended = test::runOnClock(
            fresh.clock, (*handler)->execute(test::inputActionContext(
                             freshCatalog, {{qs("appearance"), RuleComponentValue::string(qs("dark"))}})));
        EXPECT_EQ(ended.ending(), qs(c.ending));
        EXPECT_EQ(fresh.appearance.requests(), QList<bool>{true});
        EXPECT_EQ(fresh.appearance.usesDarkAppearance(), c.darkAfter);
        EXPECT_EQ(ended.logged().at(qs("mechanism")), text("System Events AppleScript"));
        EXPECT_EQ(ended.logged().at(qs("apiCalled")), V::boolean(c.apiCalled));
        EXPECT_EQ(ended.logged().at(qs("apiReturned")), c.apiReturned);
        if (!c.answer.isAccepted()) {
            const auto& verification = *ended.logged().at(qs("verification")).asObject();
            EXPECT_EQ(verification.at(qs("status")), text("not_confirmed"));
            EXPECT_EQ(verification.at(qs("error")).asObject()->at(qs("message")),
                      V::string(c.answer.errorMessage));
        }
    }
    qputenv("PATH", savedPath);
    EXPECT_FALSE(QFile::exists(mark)) << "the simulated desktop ran gsettings";
}

// One table for the input method action.
TEST_F(SystemControlActionsTest, SwitchInputMethod) {
    SimulatedInputSources sources({{qs("xkb:us"), qs("English (US)")}, {qs("xkb:de"), qs("German")}});
    const SwitchInputMethodActionHandler handler(&sources);
    // What the desktop reports of the layout a keyboard input method stands for.
    const KeyboardLayoutCheck layoutSet{qs("de"), QString(), qs("setxkbmap"),
                                        true,     QString(), qs("_XKB_RULES_NAMES"),
                                        qs("de"), QString(), true};
    KeyboardLayoutCheck layoutKept = layoutSet;
    layoutKept.readLayout = qs("us");
    layoutKept.applied = false;
    layoutKept.complaint = qs("Error loading new keyboard description");
    struct Case {
        const char* name;
        std::optional<const char*> stored;
        qint32 selectionStatus;
        std::optional<KeyboardLayoutCheck> layout;
        const char* ending;
        std::optional<V> apiReturned;
        const char* selected;
        const char* verification;
    };
    const Case cases[] = {
        {"switched", "xkb:de", 0, std::nullopt, "input_method_switched", V::integer(0), "xkb:de",
         "selection_requested"},
        {"layout set", "xkb:de", 0, layoutSet, "input_method_switched", V::integer(0), "xkb:de",
         "keyboard_layout_confirmed"},
        {"layout not set", "xkb:de", 0, layoutKept, "input_source_selection_failed", V::integer(-2), "",
         "keyboard_layout_not_set"},
        {"trailing space", "xkb:de ", 0, std::nullopt, "input_source_unavailable", text("not_called"), "",
         "not_selected"},
        {"not enabled", "xkb:fr", 0, std::nullopt, "input_source_unavailable", text("not_called"), "",
         "not_selected"},
        {"refused", "xkb:de", -1, std::nullopt, "input_source_selection_failed", V::integer(-1), "",
         "not_selected"},
        {"blank", "  ", 0, std::nullopt, "action_missing_parameter", std::nullopt, "", ""},
        {"missing", std::nullopt, 0, std::nullopt, "action_missing_parameter", std::nullopt, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sources.setSelectionStatus(c.selectionStatus);
        sources.setLayoutCheck(c.layout);
        sources.setInputSources({{qs("xkb:us"), qs("English (US)")}, {qs("xkb:de"), qs("German")}});
        RuleComponentValue::Dictionary values;
        if (c.stored) {
            values.emplace(qs("inputSource"), RuleComponentValue::string(qs(*c.stored)));
        }
        const test::TimedActionRun ended = run(handler, values);
        EXPECT_EQ(ended.ending(), qs(c.ending));
        if (!c.apiReturned) {
            continue;
        }
        EXPECT_EQ(ended.logged().at(qs("apiReturned")), *c.apiReturned);
        // The platform's own call, whichever the desktop makes.
        EXPECT_EQ(ended.logged().at(qs("api")), text("SimulatedInputSources.select"));
        EXPECT_EQ(ended.logged().at(qs("verification")), text(c.verification));
        if (c.layout) {
            const auto& layout = *ended.logged().at(qs("keyboardLayout")).asObject();
            EXPECT_EQ(layout.at(qs("applied")), V::boolean(c.layout->applied));
            EXPECT_EQ(layout.at(qs("readBack")),
                      V::object({{qs("api"), text("_XKB_RULES_NAMES")},
                                 {qs("layout"), text(qPrintable(*c.layout->readLayout))},
                                 {qs("variant"), text("")}}));
        } else {
            EXPECT_EQ(ended.logged().count(qs("keyboardLayout")), 0U);
        }
        if (qs(c.ending) == u"input_method_switched") {
            EXPECT_EQ(sources.selectedInputSource(), qs(c.selected));
            EXPECT_EQ(ended.logged().at(qs("target")),
                      V::object({{qs("sourceID"), text("xkb:de")}, {qs("sourceName"), text("German")}}));
        } else if (qs(c.ending) == u"input_source_unavailable") {
            EXPECT_EQ(ended.logged().at(qs("sourceID")), text(*c.stored));
            EXPECT_EQ(ended.logged().at(qs("apiCalled")), V::boolean(false));
        } else if (c.layout) {
            EXPECT_EQ(ended.logged().at(qs("errorMessage")),
                      text("The input source was selected, but its keyboard layout de could not be set."));
            EXPECT_EQ(ended.logged().at(qs("apiCalled")), V::boolean(true));
        }
    }
}

} // namespace
} // namespace mivo
