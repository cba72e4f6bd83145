#include "../input/input_action_test_support.h"
#include "../system/timed_action_run.h"
#include "actions/action_handlers.h"
#include "actions/desktop/space_action_handler.h"
#include "actions/desktop/toggle_mission_control_action_handler.h"
#include "actions/desktop/toggle_showing_desktop_action_handler.h"
#include "platform/sim/simulated_platform.h"
#include "platform/sim/simulated_spaces_controller.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

using namespace std::chrono_literals;
using V = RuleLoggerLoggedValue;

class DesktopActionsTest : public ::testing::Test {
protected:
    SimulatedPlatform desktop;
    SimulatedSpacesController spaces;
    RuleComponentCatalog catalog{{}, desktop.clock};

    Platform platform() const {
        Platform withSpaces = desktop.platform;
        withSpaces.spaces = const_cast<SimulatedSpacesController*>(&spaces);
        return withSpaces;
    }

    std::shared_ptr<const RuleActionHandler> handler(const char* key) {
        for (const auto& candidate : m_handlers) {
            if (candidate->componentKey().rawValue() == QLatin1String(key)) {
                return candidate;
            }
        }
        return nullptr;
    }

    test::TimedActionRun run(const char* key, RuleComponentValue::Dictionary values = {},
                             CancellationToken token = {}) {
        return test::runOnClock(desktop.clock, handler(key)->execute(test::inputActionContext(
                                                   catalog, std::move(values), token)));
    }

    void SetUp() override { m_handlers = makeActionHandlers(platform()); }

private:
    QList<RuleActionRegistry::Handler> m_handlers;
};

TEST_F(DesktopActionsTest, RegistryHoldsTheDesktopActionsButNoSwitcherWithoutItsPanel) {
    for (const char* key :
         {"action.desktop.create-space", "action.desktop.remove-space", "action.desktop.switch-space",
          "action.desktop.toggle-showing-desktop", "action.desktop.toggle-mission-control"}) {
        EXPECT_NE(handler(key), nullptr) << key;
    }
    EXPECT_EQ(handler("action.window.show-window-switcher"), nullptr);
}

TEST_F(DesktopActionsTest, SpaceActionResultsAndErrors) {
    struct Case {
        const char* name;
        const char* key;
        std::optional<RuleComponentValue> desktopNumber;
        std::function<void(SimulatedSpacesController&)> setUp;
        const char* ending;
        const char* message;
    };
    const auto none = [](SimulatedSpacesController&) {
    };
    const std::vector<Case> cases{
        {"create ignores a desktop number", "action.desktop.create-space", RuleComponentValue::integer(9),
         none, "space_created", nullptr},
        {"switch", "action.desktop.switch-space", RuleComponentValue::integer(2), none, "space_switched",
         nullptr},
        {"whole double", "action.desktop.switch-space", RuleComponentValue::number(2.0), none,
         "space_switched", nullptr},
        {"remove", "action.desktop.remove-space", RuleComponentValue::integer(2), none, "space_removed",
         nullptr},
        {"already active", "action.desktop.switch-space", RuleComponentValue::integer(1), none,
         "space_already_active", nullptr},
        {"fraction", "action.desktop.switch-space", RuleComponentValue::number(2.5), none,
         "space_requires_integer", "The desktop number must resolve to a whole number."},
        {"zero", "action.desktop.remove-space", RuleComponentValue::integer(0), none,
         "space_invalid_desktop_number", "space_invalid_desktop_number"},
        {"missing", "action.desktop.switch-space", std::nullopt, none, "action_missing_parameter", nullptr},
        {"text", "action.desktop.switch-space", RuleComponentValue::string(QStringLiteral("two")), none,
         "action_missing_parameter", nullptr},
        {"only desktop", "action.desktop.remove-space", RuleComponentValue::integer(1),
         [](auto& s) {
             s.setDisplays({{QStringLiteral("Main"), 1, {{1, 0}}}});
         },
         "space_remove_only_desktop", "space_remove_only_desktop"},
        {"timed out", "action.desktop.switch-space", RuleComponentValue::integer(2),
         [](auto& s) { s.setEffectDelay(1000); }, "space_verification_timed_out",
         "Mivo could not confirm the Desktop change within 3 seconds."},
        {"no state functions", "action.desktop.create-space", std::nullopt,
         [](auto& s) { s.setMissingStateFunctions({QStringLiteral("SLSGetActiveSpace")}); },
         "space_state_api_unavailable", "space_state_api_unavailable"},
        {"no Dock", "action.desktop.create-space", std::nullopt,
         [](auto& s) { s.setDockProcess(std::nullopt); }, "space_dock_unavailable", "space_dock_unavailable"},
    };
    for (const Case& c : cases) {
        spaces = SimulatedSpacesController();
        c.setUp(spaces);
        RuleComponentValue::Dictionary values;
        if (c.desktopNumber) {
            values.emplace(QStringLiteral("desktopNumber"), *c.desktopNumber);
        }
        std::optional<QString> message;
        auto wrapped = [](QCoro::Task<RuleActionExecutionResult> running,
                          std::optional<QString>& text) -> QCoro::Task<RuleActionExecutionResult> {
            try {
                co_return co_await std::move(running);
            } catch (const RuleCodedError& error) {
                text = error.message();
                throw;
            }
        };
        const test::TimedActionRun result = test::runOnClock(
            desktop.clock,
            wrapped(handler(c.key)->execute(test::inputActionContext(catalog, values)), message));
        EXPECT_EQ(result.ending(), QString::fromLatin1(c.ending)) << c.name;
        if (c.message) {
            EXPECT_EQ(message, QString::fromLatin1(c.message)) << c.name;
        }
        if (result.result) {
            EXPECT_TRUE(result.result->outputs.empty()) << c.name;
        }
    }
}

TEST_F(DesktopActionsTest, InvalidDesktopNumberShowsTheRejectedNumber) {
    const auto run0 = run("action.desktop.remove-space",
                          {{QStringLiteral("desktopNumber"), RuleComponentValue::integer(0)}});
    EXPECT_EQ(run0.code, QStringLiteral("space_invalid_desktop_number"));
    EXPECT_EQ(run0.details.at(QStringLiteral("request")).asObject()->at(QStringLiteral("desktopNumber")),
              V::integer(0));
    EXPECT_TRUE(spaces.actions().isEmpty());
    EXPECT_EQ(spaces.stateReads(), 0);
}

TEST_F(DesktopActionsTest, ToggleWhileASpaceOperationVerifiesIsBusy) {
    spaces.setEffectDelay(30);
    std::optional<test::TimedActionRun> toggle;
    int exposeBefore = 0;
    const auto create = test::runOnClock(
        desktop.clock, handler("action.desktop.create-space")->execute(test::inputActionContext(catalog, {})),
        10ms, 30s, [&](Clock::Duration elapsed) {
            if (elapsed == 600ms) {
                exposeBefore = spaces.exposeRequests();
                toggle = run("action.desktop.toggle-mission-control");
            }
        });
    ASSERT_TRUE(toggle);
    EXPECT_EQ(toggle->code, QStringLiteral("mission_control_resource_busy"));
    EXPECT_EQ(
        toggle->details.at(QStringLiteral("apiReturned")).asObject()->at(QStringLiteral("executionGate")),
        V::object({{QStringLiteral("acquired"), V::boolean(false)},
                   {QStringLiteral("resource"), V::string(QStringLiteral("MissionControl"))},
                   {QStringLiteral("returned"), V::string(QStringLiteral("busy"))}}));
    EXPECT_EQ(spaces.exposeRequests(), exposeBefore);
    EXPECT_EQ(create.ending(), QStringLiteral("space_created"));
}

TEST_F(DesktopActionsTest, MissionControlToggleResults) {
    const auto accepted = run("action.desktop.toggle-mission-control");
    EXPECT_EQ(accepted.ending(), QStringLiteral("mission_control_toggle_requested"));
    EXPECT_EQ(accepted.logged().at(QStringLiteral("apiCalled")), V::boolean(true));
    spaces.setExposeResult(std::nullopt);
    const auto unavailable = run("action.desktop.toggle-mission-control");
    EXPECT_EQ(unavailable.code, QStringLiteral("mission_control_request_failed"));
    EXPECT_EQ(unavailable.details.at(QStringLiteral("apiCalled")), V::boolean(false));

    // Where the overview's state is told, the toggle is read back until it shows.
    spaces.setExposeResult(0);
    spaces.setMissionControlOpen(false);
    spaces.setOverviewStateReported(true, 3);
    const auto confirmed = run("action.desktop.toggle-mission-control");
    EXPECT_EQ(confirmed.ending(), QStringLiteral("mission_control_toggle_requested"));
    const auto& verified = *confirmed.logged().at(QStringLiteral("verification")).asObject();
    EXPECT_EQ(verified.at(QStringLiteral("status")), V::string(QStringLiteral("confirmed")));
    EXPECT_EQ(verified.at(QStringLiteral("attempts")), V::integer(4));
    EXPECT_EQ(verified.at(QStringLiteral("before")), V::boolean(false));
    EXPECT_EQ(verified.at(QStringLiteral("after")), V::boolean(true));
    // One that never shows: 3 s of reads 50 ms apart, then a failure.
    spaces.setOverviewStateReported(true, 1000);
    const auto stuck = run("action.desktop.toggle-mission-control");
    EXPECT_EQ(stuck.code, QStringLiteral("mission_control_request_failed"));
    const auto& unverified = *stuck.details.at(QStringLiteral("verification")).asObject();
    EXPECT_EQ(unverified.at(QStringLiteral("status")), V::string(QStringLiteral("timed_out")));
    EXPECT_EQ(unverified.at(QStringLiteral("attempts")), V::integer(61));
    EXPECT_EQ(unverified.at(QStringLiteral("after")), V::boolean(true));
    spaces.setOverviewStateReported(false);

    ToggleMissionControlActionHandler throwing(
        [](CancellationToken) -> QCoro::Task<ToggleMissionControlObservation> {
            throw std::runtime_error("dock went away");
            co_return ToggleMissionControlObservation{};
        },
        {});
    const auto failed =
        test::runOnClock(desktop.clock, throwing.execute(test::inputActionContext(catalog, {})));
    EXPECT_EQ(failed.code, QStringLiteral("mission_control_request_failed"));
    EXPECT_EQ(failed.details.at(QStringLiteral("apiLog")),
              V::string(QStringLiteral("MissionControl.toggle: error: dock went away")));
}

TEST_F(DesktopActionsTest, ShowDesktopRequestAndFallback) {
    const auto accepted = run("action.desktop.toggle-showing-desktop");
    EXPECT_EQ(accepted.ending(), QStringLiteral("desktop_showing_toggle_requested"));
    EXPECT_EQ(
        accepted.logged().at(QStringLiteral("apiLog")),
        V::string(QStringLiteral("CoreDockSendNotification(com.apple.showdesktop.awake): 0 (success)")));
    EXPECT_FALSE(accepted.logged().contains(QStringLiteral("fallback")));
    EXPECT_EQ(spaces.fallbackKeys(), 0);

    spaces.setShowDesktopResult(1000);
    const auto fallback = run("action.desktop.toggle-showing-desktop");
    EXPECT_EQ(fallback.ending(), QStringLiteral("desktop_showing_toggle_requested"));
    EXPECT_EQ(fallback.logged().at(QStringLiteral("apiLog")).asString()->split(u'\n').size(), 3);
    EXPECT_TRUE(
        fallback.logged().at(QStringLiteral("apiReturned")).asObject()->contains(QStringLiteral("coreDock")));
    EXPECT_EQ(spaces.fallbackKeys(), 2);

    spaces.setFallbackKey(SpacesFallbackKey::sourceUnavailable);
    EXPECT_EQ(run("action.desktop.toggle-showing-desktop").code,
              QStringLiteral("desktop_event_source_unavailable"));
    spaces.setFallbackKey(SpacesFallbackKey::eventsUnavailable);
    EXPECT_EQ(run("action.desktop.toggle-showing-desktop").code,
              QStringLiteral("desktop_event_creation_failed"));

    spaces.setShowDesktopResult(std::nullopt);
    const int keys = spaces.fallbackKeys();
    const auto unavailable = run("action.desktop.toggle-showing-desktop");
    EXPECT_EQ(unavailable.code, QStringLiteral("desktop_core_dock_notification_unavailable"));
    EXPECT_EQ(spaces.fallbackKeys(), keys);

    spaces.setShowDesktopResult(0);
    const int requests = spaces.showDesktopRequests();
    CancellationSource source;
    const auto cancelled =
        test::runOnClock(desktop.clock,
                         handler("action.desktop.toggle-showing-desktop")
                             ->execute(test::inputActionContext(catalog, {}, source.token())),
                         10ms, 30s, [&](Clock::Duration elapsed) {
                             if (elapsed == 50ms) {
                                 source.cancel();
                             }
                         });
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_EQ(spaces.showDesktopRequests(), requests);
}

} // namespace
} // namespace mivo
