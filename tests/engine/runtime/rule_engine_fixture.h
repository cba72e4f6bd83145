#pragma once

#include "engine/confirmation/rule_execution_confirmation_presenter.h"
#include "engine/confirmation/rule_execution_notification_coordinator.h"
#include "engine/control/rule_control_center.h"
#include "engine/execution/execution_test_fixture.h"
#include "engine/runtime/rule_engine.h"
#include "engine/runtime/rule_runtime.h"
#include "engine/status/rule_execution_status_store.h"
#include "engine/status/rule_execution_status_update_queue.h"
#include "platform/sim/simulated_platform.h"
#include "shared/error_reporter.h"
#include "shared/recording_telemetry_clients.h"
#include "shared/system_permissions.h"

#include <gtest/gtest.h>

namespace mivo::test {

class SilentPresenter final : public RuleExecutionConfirmationPresenter {
public:
    bool hasAvailableScreen() const override { return false; }
    bool showConfirmation(RuleExecutionConfirmationCard) override { return false; }
    bool showStatus(const QUuid&, const QUuid&, const QString&, const QString&, const QString&) override {
        return false;
    }
    void dismiss(const QUuid&) override {}
};

/// The assembled engine on the fixture's clock and logger and the simulated desktop's other
/// services. A test builds `engine` from its handlers and providers with `makeEngine`; the
/// runtime is shut down at the end.
class RuleEngineFixture : public ExecutionFixture {
protected:
    Platform platformOnFixtureClock() {
        Platform platform = sim.platform;
        platform.clock = &clock;
        platform.notifications = &hub;
        return platform;
    }

    std::unique_ptr<RuleEngine> makeEngine(QList<RuleActionRegistry::Handler> handlers,
                                           std::vector<std::shared_ptr<RuleTriggerProvider>> providers) {
        return makeRuleEngine({platform, std::move(handlers), std::move(providers), catalog, permissions,
                               controlCenter, logger, queue, confirmations, presenter, errors});
    }

    void TearDown() override {
        TaskProbe<void> probe(engine->runtime().shutdown());
        EXPECT_TRUE(spin([&] {
            clock.advance(10ms);
            return probe.done();
        }));
    }

    /// Reloads the runtime with `rules`, time moving on; whether the reload completed.
    bool reload(const std::vector<AutomationRule>& rules) {
        TaskProbe<bool> probe(engine->runtime().apply(RuleHandOver::wholeList(sharedRules(rules))));
        const bool done = spin([&] {
            clock.advance(10ms);
            return probe.done();
        });
        return done && !probe.failed() && probe.value();
    }

    SimulatedPlatform sim;
    Platform platform{platformOnFixtureClock()};
    SystemPermissions permissions{platform};
    RuleControlCenter controlCenter;
    SilentPresenter presenter;
    RuleExecutionNotificationCoordinator confirmations{clock, presenter};
    RuleExecutionStatusStore store;
    RuleExecutionStatusUpdateQueue queue{store, hub};
    CrashReportTracker tracker{
        std::make_unique<RecordingCrashReportClient>(std::make_shared<RecordedCrashReports>())};
    ErrorReporter errors{tracker};
    std::unique_ptr<RuleEngine> engine;
};

} // namespace mivo::test
