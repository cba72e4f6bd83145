#include "actions/desktop/space_operations.h"
#include "platform/rule_coded_error.h"
#include "platform/sim/simulated_clock.h"
#include "platform/sim/simulated_screens.h"
#include "platform/sim/simulated_spaces_controller.h"
#include "support/task_helpers.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

using namespace std::chrono_literals;
using V = RuleLoggerLoggedValue;
using Op = SpaceActionOperation;
using Failure = SpaceActionFailure;
using Space = SimulatedSpacesController::Space;

/// A task driven on the simulated clock in 10 ms steps; `onStep` sees the elapsed time.
template <typename T> struct Driven {
    std::optional<T> value;
    bool cancelled = false;
    Clock::Duration at{};
};

template <typename T>
Driven<T> drive(SimulatedClock& clock, QCoro::Task<T> task,
                const std::function<void(Clock::Duration)>& onStep = {}) {
    const Clock::Duration start = clock.continuousNow();
    test::TaskProbe<T> probe(std::move(task));
    while (!probe.done() && clock.continuousNow() - start < 30s) {
        clock.advance(10ms);
        if (onStep) {
            onStep(clock.continuousNow() - start);
        }
    }
    EXPECT_TRUE(probe.done());
    Driven<T> driven;
    driven.at = clock.continuousNow() - start;
    if (probe.failed()) {
        driven.cancelled = probe.template threw<CancellationError>();
    } else if (probe.done()) {
        driven.value = probe.value();
    }
    return driven;
}

const V::Object& object(const RuleLoggerDetails& details, const char* key) {
    return *details.at(QString::fromLatin1(key)).asObject();
}

QString status(const RuleLoggerDetails& details) {
    return *object(details, "verification").at(QStringLiteral("status")).asString();
}

class SpaceOperationsTest : public ::testing::Test {
protected:
    SimulatedClock clock;
    SimulatedScreens screens;
    SimulatedSpacesController spaces;
    SpaceOperations operations{spaces, screens, clock};

    Driven<SpaceActionOperationObservation> run(Op operation, std::optional<qint64> number = std::nullopt,
                                                const std::function<void(Clock::Duration)>& onStep = {},
                                                CancellationToken token = {}) {
        return drive(clock, operations.performSpaceAction(operation, number, token), onStep);
    }
};

TEST_F(SpaceOperationsTest, OutcomesAndVerificationStatuses) {
    struct Case {
        const char* name;
        Op operation;
        std::optional<qint64> number;
        std::function<void(SimulatedSpacesController&)> setUp;
        SpaceActionOutcome outcome;
        const char* status;
        /// Overview requests sent: opening and closing.
        int exposeRequests;
        int actions;
    };
    const auto none = [](SimulatedSpacesController&) {
    };
    const auto failed = [](Failure failure) {
        return SpaceActionOutcome::failedWith(failure);
    };
    const SpaceActionOutcome confirmed{SpaceActionOutcome::Case::confirmed, std::nullopt};
    const SpaceActionOutcome already{SpaceActionOutcome::Case::alreadySatisfied, std::nullopt};
    const std::vector<Case> cases{
        {"create", Op::create, std::nullopt, none, confirmed, "confirmed", 2, 1},
        {"switch", Op::switchTo, 2, none, confirmed, "confirmed", 2, 1},
        {"remove", Op::remove, 2, none, confirmed, "confirmed", 2, 1},
        {"switch to the focused desktop", Op::switchTo, 1, none, already, "already_active", 0, 0},
        {"desktop number above the count", Op::switchTo, 3, none, failed(Failure::targetUnavailable),
         "target_unavailable", 0, 0},
        {"only desktop", Op::remove, 1,
         [](auto& s) {
             s.setDisplays({{QStringLiteral("Main"), 1, {{1, 0}, {5, 4}}}});
         },
         failed(Failure::onlyDesktop), "only_desktop", 0, 0},
        {"focused desktop", Op::remove, 1, none, failed(Failure::activeDesktop), "active_desktop", 0, 0},
        {"state functions missing", Op::create, std::nullopt,
         [](auto& s) { s.setMissingStateFunctions({QStringLiteral("SLSMainConnectionID")}); },
         failed(Failure::stateAPIUnavailable), "not_performed", 0, 0},
        {"state unreadable", Op::create, std::nullopt, [](auto& s) { s.failNextReads(1); },
         failed(Failure::stateReadFailed), "not_performed", 0, 0},
        {"no display ID", Op::create, std::nullopt,
         [](auto& s) {
             s.setDisplays({{QStringLiteral("DISPLAY-X"), 1, {{1, 0}}}});
         },
         failed(Failure::activeDisplayUnavailable), "target_unavailable", 0, 0},
        {"no Dock", Op::create, std::nullopt, [](auto& s) { s.setDockProcess(std::nullopt); },
         failed(Failure::dockUnavailable), "not_performed", 0, 0},
        {"overview state unreadable", Op::create, std::nullopt,
         [](auto& s) { s.setDockChildrenError(-25204); }, failed(Failure::missionControlStateUnavailable),
         "mission_control_state_unavailable", 0, 0},
        {"overview request unavailable", Op::create, std::nullopt,
         [](auto& s) { s.setExposeResult(std::nullopt); }, failed(Failure::missionControlRequestFailed),
         "not_performed", 0, 0},
        {"overview request refused", Op::create, std::nullopt, [](auto& s) { s.setExposeResult(1000); },
         failed(Failure::missionControlRequestFailed), "not_performed", 1, 0},
        {"overview already open", Op::create, std::nullopt, [](auto& s) { s.setMissionControlOpen(true); },
         confirmed, "confirmed", 0, 1},
        {"state unreadable once the overview shows", Op::create, std::nullopt,
         [](auto& s) { s.failReadsFrom(2); }, failed(Failure::stateReadFailed),
         "state_unavailable_before_request", 2, 0},
        {"no control", Op::create, std::nullopt, [](auto& s) { s.setSpacesBarHidden(true); },
         failed(Failure::accessibilityTargetUnavailable), "accessibility_target_unavailable", 2, 0},
        {"control found late", Op::create, std::nullopt, [](auto& s) { s.setSpacesBarLateBy(5); }, confirmed,
         "confirmed", 2, 1},
        {"action unsupported", Op::create, std::nullopt, [](auto& s) { s.setActionResult(-25206); },
         failed(Failure::accessibilityRequestFailed), "timed_out", 2, 1},
        {"late effect", Op::create, std::nullopt, [](auto& s) { s.setEffectDelay(20); }, confirmed,
         "confirmed", 2, 1},
        {"no effect", Op::switchTo, 2, [](auto& s) { s.setEffectDelay(1000); },
         failed(Failure::verificationTimedOut), "timed_out", 2, 1},
        {"state unreadable after the request", Op::create, std::nullopt,
         [](auto& s) {
             s.setEffectDelay(1000);
             s.failReadsFrom(3);
         },
         failed(Failure::verificationUnavailable), "unavailable", 2, 1},
    };
    for (const Case& c : cases) {
        SimulatedSpacesController twin;
        SpaceOperations own{twin, screens, clock};
        c.setUp(twin);
        const bool openBefore = twin.isMissionControlOpen();
        const auto driven = drive(clock, own.performSpaceAction(c.operation, c.number, {}));
        ASSERT_TRUE(driven.value) << c.name;
        EXPECT_EQ(driven.value->outcome, c.outcome) << c.name;
        EXPECT_EQ(status(driven.value->logDetails), QString::fromLatin1(c.status)) << c.name;
        EXPECT_EQ(twin.exposeRequests(), c.exposeRequests) << c.name;
        EXPECT_EQ(twin.actions().size(), c.actions) << c.name;
        EXPECT_EQ(twin.isMissionControlOpen(), openBefore) << c.name << ": the overview is left as found";
        EXPECT_FALSE(own.gate().isExecuting()) << c.name;
    }
}

TEST_F(SpaceOperationsTest, RecordsOfAConfirmedCreate) {
    spaces.setDisplays({{QStringLiteral("Main"), 1, {{1, 0}, {2, 0}}}});
    const auto driven = run(Op::create);
    ASSERT_TRUE(driven.value);
    const RuleLoggerDetails& details = driven.value->logDetails;
    EXPECT_EQ(details.at(QStringLiteral("apiCalled")), V::boolean(true));
    const V::Object& returned = object(details, "apiReturned");
    for (const char* key : {"stateBefore", "displayLookup", "dockLookup", "missionControlBefore",
                            "missionControlOpen", "stateBeforeAction", "spaceAction",
                            "missionControlBeforeClose", "missionControlClose", "stateAfter"}) {
        EXPECT_TRUE(returned.contains(QString::fromLatin1(key))) << key;
    }
    EXPECT_EQ(returned.at(QStringLiteral("dockLookup")),
              V::object({{QStringLiteral("api"),
                          V::string(QStringLiteral("NSRunningApplication.runningApplications"))},
                         {QStringLiteral("bundleID"), V::string(QStringLiteral("com.apple.dock"))},
                         {QStringLiteral("processIdentifier"), V::integer(500)},
                         {QStringLiteral("returned"), V::boolean(true)}}));
    const V::Object& verification = object(details, "verification");
    EXPECT_EQ(verification.at(QStringLiteral("timeoutMs")), V::integer(3000));
    EXPECT_EQ(verification.at(QStringLiteral("expected")),
              V::object({{QStringLiteral("operation"), V::string(QStringLiteral("createSpace"))},
                         {QStringLiteral("desktopCount"), V::integer(3)}}));
    EXPECT_EQ(spaces.displays()[0].spaces.size(), 3);
}

TEST_F(SpaceOperationsTest, DesktopsSkipOtherSpaceTypesWhenCounted) {
    spaces.setDisplays({{QStringLiteral("Main"), 1, {{1, 0}, {7, 4}, {3, 0}}}});
    const auto driven = run(Op::switchTo, 2);
    ASSERT_TRUE(driven.value);
    const V::Object& target = object(driven.value->logDetails, "target");
    EXPECT_EQ(target.at(QStringLiteral("managedSpaceIndex")), V::integer(2));
    EXPECT_EQ(target.at(QStringLiteral("spaceID")), V::string(QStringLiteral("3")));
    ASSERT_EQ(spaces.actions().size(), 1);
    EXPECT_EQ(spaces.actions()[0].index, 2);
    EXPECT_EQ(spaces.focusedSpace(), 3U);
}

TEST_F(SpaceOperationsTest, NoControlWithinTwoSecondsClosesTheOverviewItOpened) {
    spaces.setSpacesBarHidden(true);
    const auto driven = run(Op::create);
    ASSERT_TRUE(driven.value);
    EXPECT_EQ(driven.value->outcome, SpaceActionOutcome::failedWith(Failure::accessibilityTargetUnavailable));
    EXPECT_GE(driven.at, 2300ms);
    EXPECT_LT(driven.at, 2500ms);
    const V::Object& returned = object(driven.value->logDetails, "apiReturned");
    EXPECT_EQ(returned.at(QStringLiteral("missionControlClose")).asObject()->at(QStringLiteral("called")),
              V::boolean(true));
    EXPECT_GT(
        *returned.at(QStringLiteral("spaceAction")).asObject()->at(QStringLiteral("attempts")).asInteger(),
        30);
    EXPECT_FALSE(spaces.isMissionControlOpen());
}

TEST_F(SpaceOperationsTest, AnActionTheDockRejectsFailsAfterTheVerificationWindow) {
    spaces.setActionResult(-25206);
    const auto driven = run(Op::remove, 2);
    ASSERT_TRUE(driven.value);
    EXPECT_EQ(driven.value->outcome, SpaceActionOutcome::failedWith(Failure::accessibilityRequestFailed));
    EXPECT_GE(driven.at, 3300ms);
    const V::Object& action =
        *object(driven.value->logDetails, "apiReturned").at(QStringLiteral("spaceAction")).asObject();
    EXPECT_EQ(action.at(QStringLiteral("code")), V::integer(-25206));
    EXPECT_EQ(action.at(QStringLiteral("called")), V::boolean(true));
    EXPECT_EQ(action.at(QStringLiteral("returned")), V::boolean(false));
    EXPECT_EQ(action.at(QStringLiteral("stage")), V::string(QStringLiteral("performed")));
    EXPECT_EQ(spaces.displays()[0].spaces.size(), 2);
}

TEST_F(SpaceOperationsTest, NoDockFailsBeforeAnyRequest) {
    spaces.setDockProcess(std::nullopt);
    const auto driven = run(Op::create);
    ASSERT_TRUE(driven.value);
    EXPECT_EQ(driven.value->outcome, SpaceActionOutcome::failedWith(Failure::dockUnavailable));
    EXPECT_EQ(object(driven.value->logDetails, "apiReturned").at(QStringLiteral("dockLookup")),
              V::object({{QStringLiteral("api"),
                          V::string(QStringLiteral("NSRunningApplication.runningApplications"))},
                         {QStringLiteral("bundleID"), V::string(QStringLiteral("com.apple.dock"))},
                         {QStringLiteral("returned"), V::boolean(false)}}));
    EXPECT_EQ(spaces.exposeRequests(), 0);
    EXPECT_TRUE(spaces.actions().isEmpty());
}

TEST_F(SpaceOperationsTest, AChangedSpacesListWhileTheOverviewOpensIsATargetChange) {
    const auto driven = run(Op::switchTo, 2, [&](Clock::Duration elapsed) {
        if (elapsed == 100ms) {
            spaces.setDisplays({{QStringLiteral("Main"), 1, {{1, 0}, {2, 0}, {3, 0}}}});
        }
    });
    ASSERT_TRUE(driven.value);
    EXPECT_EQ(driven.value->outcome, SpaceActionOutcome::failedWith(Failure::targetChanged));
    EXPECT_EQ(status(driven.value->logDetails), QStringLiteral("target_changed_before_request"));
    EXPECT_TRUE(spaces.actions().isEmpty());
    EXPECT_FALSE(spaces.isMissionControlOpen());
}

TEST_F(SpaceOperationsTest, ADesktopFocusedWhileTheOverviewOpensNeedsNothing) {
    const auto driven = run(Op::switchTo, 2, [&](Clock::Duration elapsed) {
        if (elapsed == 100ms) {
            spaces.setFocusedSpace(2);
        }
    });
    ASSERT_TRUE(driven.value);
    EXPECT_EQ(driven.value->outcome.kind, SpaceActionOutcome::Case::alreadySatisfied);
    EXPECT_EQ(object(driven.value->logDetails, "verification").at(QStringLiteral("attempts")), V::integer(1));
    EXPECT_FALSE(spaces.isMissionControlOpen());
}

TEST_F(SpaceOperationsTest, AFailedReadDuringVerificationKeepsTheLastGoodSnapshot) {
    spaces.setEffectDelay(2);
    spaces.failNextReads(0);
    int reads = 0;
    const auto driven = run(Op::create, std::nullopt, [&](Clock::Duration) {
        // The third read (the first of verification) fails; later ones succeed.
        if (reads == 0 && spaces.stateReads() == 2) {
            spaces.failNextReads(1);
            reads = 1;
        }
    });
    ASSERT_TRUE(driven.value);
    EXPECT_EQ(driven.value->outcome.kind, SpaceActionOutcome::Case::confirmed);
    EXPECT_GE(*object(driven.value->logDetails, "verification").at(QStringLiteral("attempts")).asInteger(),
              2);
}

TEST_F(SpaceOperationsTest, SecondOperationOrToggleWhileOneVerifiesIsBusy) {
    spaces.setEffectDelay(30);
    std::optional<Driven<SpaceActionOperationObservation>> second;
    std::optional<Driven<ToggleMissionControlObservation>> toggle;
    int exposeBefore = 0;
    const auto first = run(Op::create, std::nullopt, [&](Clock::Duration elapsed) {
        if (elapsed == 600ms) {
            exposeBefore = spaces.exposeRequests();
            second = drive(clock, operations.performSpaceAction(Op::switchTo, 2, {}));
            toggle = drive(clock, operations.toggleMissionControl({}));
        }
    });
    ASSERT_TRUE(second && second->value && toggle && toggle->value);
    EXPECT_EQ(second->value->outcome, SpaceActionOutcome::failedWith(Failure::resourceBusy));
    const V::Object& busy = object(second->value->logDetails, "verification");
    EXPECT_EQ(busy.at(QStringLiteral("reason")), V::string(QStringLiteral("resource_busy")));
    EXPECT_EQ(object(second->value->logDetails, "apiReturned").at(QStringLiteral("executionGate")),
              V::object({{QStringLiteral("resource"), V::string(QStringLiteral("MissionControl"))},
                         {QStringLiteral("acquired"), V::boolean(false)},
                         {QStringLiteral("returned"), V::string(QStringLiteral("busy"))}}));
    EXPECT_EQ(toggle->value->failure, ToggleMissionControlFailure::resourceBusy);
    EXPECT_EQ(object(toggle->value->logDetails, "apiReturned")
                  .at(QStringLiteral("missionControlToggle"))
                  .asObject()
                  ->at(QStringLiteral("returned")),
              V::string(QStringLiteral("not_called_resource_busy")));
    EXPECT_EQ(spaces.exposeRequests(), exposeBefore) << "the busy toggle sends nothing";
    ASSERT_TRUE(first.value);
    EXPECT_EQ(first.value->outcome.kind, SpaceActionOutcome::Case::confirmed) << "the first is undisturbed";
}

TEST_F(SpaceOperationsTest, CancellingWhileTheOverviewShowsClosesItAndFreesTheGate) {
    spaces.setEffectDelay(1000);
    CancellationSource source;
    const auto driven = run(
        Op::switchTo, 2,
        [&](Clock::Duration elapsed) {
            if (elapsed == 1000ms) {
                source.cancel();
            }
        },
        source.token());
    EXPECT_TRUE(driven.cancelled);
    EXPECT_FALSE(spaces.isMissionControlOpen());
    EXPECT_FALSE(operations.gate().isExecuting());
}

TEST_F(SpaceOperationsTest, ToggleRecordsItsRequest) {
    struct Case {
        const char* name;
        std::optional<int> result;
        std::optional<ToggleMissionControlFailure> failure;
        bool apiCalled;
        const char* status;
    };
    for (const Case& c :
         {Case{"accepted", 0, std::nullopt, true, "request_accepted"},
          Case{"refused", 1000, ToggleMissionControlFailure::requestFailed, true, "request_failed"},
          Case{"unavailable", std::nullopt, ToggleMissionControlFailure::requestFailed, false,
               "request_failed"}}) {
        spaces.setExposeResult(c.result);
        const auto driven = drive(clock, operations.toggleMissionControl({}));
        ASSERT_TRUE(driven.value) << c.name;
        EXPECT_EQ(driven.value->failure, c.failure) << c.name;
        EXPECT_EQ(driven.value->logDetails.at(QStringLiteral("apiCalled")), V::boolean(c.apiCalled))
            << c.name;
        EXPECT_EQ(status(driven.value->logDetails), QString::fromLatin1(c.status)) << c.name;
        const V::Object& request = *object(driven.value->logDetails, "apiReturned")
                                        .at(QStringLiteral("missionControlToggle"))
                                        .asObject();
        EXPECT_EQ(request.at(QStringLiteral("called")), V::boolean(c.apiCalled)) << c.name;
        EXPECT_EQ(request.at(QStringLiteral("code")), c.result ? V::integer(*c.result) : V::null()) << c.name;
    }
    EXPECT_TRUE(spaces.isMissionControlOpen()) << "one accepted toggle opened it";
}

} // namespace
} // namespace mivo
