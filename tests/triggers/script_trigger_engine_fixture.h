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
#include "shared/system_permissions.h"
#include "triggers/apple_script_trigger_dispatcher.h"
#include "triggers/script_commands.h"
#include "triggers/trigger_providers.h"

#include <gtest/gtest.h>

namespace mivo::test {

/// Records every run of its action: the rule and the event that started it.
class RecordingActionHandler final : public RuleActionHandler {
public:
    struct Run {
        QUuid ruleID;
        RuleTriggerEvent event;
    };

    RuleComponentKey componentKey() const override { return kStepKey; }
    QCoro::Task<RuleActionExecutionResult> execute(RuleActionContext context) const override {
        runs->push_back(Run{context.rule.id, context.event});
        co_return RuleActionExecutionResult{
            {}, {}, RuleActionOutcome::succeeded({QStringLiteral("step_done"), {}})};
    }

    std::shared_ptr<std::vector<Run>> runs = std::make_shared<std::vector<Run>>();
};

class SilentPresenter final : public RuleExecutionConfirmationPresenter {
public:
    bool hasAvailableScreen() const override { return false; }
    bool showConfirmation(RuleExecutionConfirmationCard) override { return false; }
    bool showStatus(const QUuid&, const QUuid&, const QString&, const QString&) override { return false; }
    void dismiss(const QUuid&) override {}
};

/// The assembled engine with the application's trigger providers on the simulated desktop and
/// one recording action; script commands reach it through `dispatcher`.
class ScriptTriggerEngineFixture : public ExecutionFixture {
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

    static AutomationRule shellRule(const QString& title, bool enabled = true) {
        AutomationRule rule = ruleOf({nodeOf(RuleNodeKind::action, {instanceOf(kStepKey)})}, title);
        rule.ruleData.instances = {instanceOf(RuleComponentKey(QStringLiteral("trigger.script.shell")))};
        rule.isEnabled = enabled;
        return rule;
    }

    void reload(const std::vector<AutomationRule>& rules) {
        TaskProbe<bool> probe(engine->runtime().reload(rules));
        ASSERT_TRUE(spin([&] {
            clock.advance(10ms);
            return probe.done();
        }));
        ASSERT_TRUE(probe.value());
    }

    /// Runs the loop (time moving on) until `count` runs were recorded, then a little longer
    /// so that a run too many would show.
    std::vector<RecordingActionHandler::Run> runsAfter(std::size_t count) {
        EXPECT_TRUE(spin([&] {
            clock.advance(10ms);
            return recorder->runs->size() >= count;
        }));
        detail::spinUntil([] { return false; }, 200ms);
        return std::exchange(*recorder->runs, {});
    }

    static QList<QUuid> ruleIDsOf(const std::vector<RecordingActionHandler::Run>& runs) {
        QList<QUuid> ids;
        for (const auto& run : runs) {
            ids.append(run.ruleID);
        }
        std::sort(ids.begin(), ids.end(),
                  [](const QUuid& a, const QUuid& b) { return a.toString() < b.toString(); });
        return ids;
    }

    SimulatedPlatform sim;
    Platform platform{platformOnFixtureClock()};
    SystemPermissions permissions{platform};
    RuleControlCenter controlCenter;
    SilentPresenter presenter;
    RuleExecutionNotificationCoordinator confirmations{clock, presenter};
    RuleExecutionStatusStore store;
    RuleExecutionStatusUpdateQueue queue{store, hub};
    std::shared_ptr<AppleScriptTriggerDispatcher> dispatcher =
        std::make_shared<AppleScriptTriggerDispatcher>();
    std::shared_ptr<RecordingActionHandler> recorder = std::make_shared<RecordingActionHandler>();
    std::unique_ptr<RuleEngine> engine = makeRuleEngine({platform,
                                                         {recorder},
                                                         makeTriggerProviders(platform, dispatcher),
                                                         catalog,
                                                         permissions,
                                                         controlCenter,
                                                         logger,
                                                         queue,
                                                         confirmations,
                                                         presenter});
};

} // namespace mivo::test
