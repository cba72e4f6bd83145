#include "engine/confirmation/rule_execution_confirmation_presenter.h"
#include "engine/confirmation/rule_execution_notification_coordinator.h"
#include "engine/control/rule_control_center.h"
#include "engine/execution/execution_test_fixture.h"
#include "engine/runtime/rule_engine.h"
#include "engine/runtime/rule_runtime.h"
#include "engine/status/rule_execution_status_store.h"
#include "engine/status/rule_execution_status_update_queue.h"
#include "engine/triggers/simulated_trigger_provider.h"
#include "platform/sim/simulated_platform.h"
#include "shared/error_reporter.h"
#include "shared/recording_telemetry_clients.h"
#include "shared/system_permissions.h"

#include <gtest/gtest.h>

namespace mivo::test {
namespace {

const char* const kLayout = "trigger.system.display-layout-changed";
const char* const kAppearance = "trigger.system.appearance-changed";

class SilentPresenter final : public RuleExecutionConfirmationPresenter {
public:
    bool hasAvailableScreen() const override { return false; }
    bool showConfirmation(RuleExecutionConfirmationCard) override { return false; }
    bool showStatus(const QUuid&, const QUuid&, const QString&, const QString&) override { return false; }
    void dismiss(const QUuid&) override {}
};

/// The assembled engine with no action handlers and one simulated provider, on the fixture's
/// clock and logger and the simulated desktop's permissions and workspace.
class RuleEngineTest : public ExecutionFixture {
protected:
    Platform platformOnFixtureClock() {
        Platform platform = sim.platform;
        platform.clock = &clock;
        platform.notifications = &hub;
        return platform;
    }

    void TearDown() override {
        TaskProbe<void> probe(engine->runtime().shutdown());
        EXPECT_TRUE(spin([&] {
            clock.advance(10ms);
            return probe.done();
        }));
    }

    static RuleComponentInstance trigger(const char* key) {
        return instanceOf(RuleComponentKey(QString::fromLatin1(key)));
    }
    static AutomationRule ruleOn(const char* key) {
        AutomationRule rule = ruleOf({nodeOf(RuleNodeKind::action, {instanceOf(kStepKey)})});
        rule.ruleData.instances = {trigger(key)};
        return rule;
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
    std::shared_ptr<SimulatedTriggerProvider> layout =
        std::make_shared<SimulatedTriggerProvider>(QString::fromLatin1(kLayout), clock);
    std::unique_ptr<RuleEngine> engine = makeRuleEngine({platform,
                                                         {},
                                                         {layout},
                                                         catalog,
                                                         permissions,
                                                         controlCenter,
                                                         logger,
                                                         queue,
                                                         confirmations,
                                                         presenter,
                                                         errors});
};

TEST_F(RuleEngineTest, KeysWithoutHandlerOrProviderFailWithTheirCodes) {
    const AutomationRule handled = ruleOn(kLayout);
    const AutomationRule unprovided = ruleOn(kAppearance);
    TaskProbe<bool> reload(engine->runtime().reload({handled, unprovided}));
    ASSERT_TRUE(spin([&] {
        clock.advance(10ms);
        return reload.done();
    }));

    const auto statuses = engine->runtime().statuses();
    EXPECT_FALSE(statuses[unprovided.id].isListening);
    EXPECT_EQ(statuses[unprovided.id].lastErrorCode, QStringLiteral("provider_not_registered"));
    ASSERT_TRUE(statuses[handled.id].isListening)
        << statuses[handled.id].lastErrorCode.value_or(QString()).toStdString();

    ASSERT_TRUE(layout->yield(*RuleTriggerIndex::subscriptionKey(handled.ruleData.instances[0], catalog)));
    std::optional<QUuid> run;
    ASSERT_TRUE(spin([&] {
        if (const auto snapshot = store.snapshot(handled.id)) {
            run = snapshot->executionID;
        }
        return run && !engine->runtime().executionCoordinator().activeExecution(*run);
    }));
    const auto entries = entriesOf(*run);
    ASSERT_FALSE(entries.empty());
    ASSERT_EQ(entries.back().execution.type, RuleLoggerEventType::executionFinished);
    const auto outcome = entries.back().result.finishedResult()->outcome;
    EXPECT_EQ(outcome.outcomeCase(), RuleExecutionOutcome::Case::failed);
    ASSERT_TRUE(outcome.error());
    EXPECT_EQ(outcome.error()->stableCode, QStringLiteral("action_handler_unavailable"));
}

} // namespace
} // namespace mivo::test
