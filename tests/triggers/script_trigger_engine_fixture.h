#pragma once

#include "engine/common_variables/live_common_variables.h"
#include "engine/runtime/rule_engine_fixture.h"
#include "model/catalog/trigger_keys.h"
#include "triggers/apple_script_trigger_dispatcher.h"
#include "triggers/script_commands.h"
#include "triggers/trigger_providers.h"

#include <QElapsedTimer>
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

/// The assembled engine with the application's trigger providers on the simulated desktop and
/// one recording action; script commands reach it through `dispatcher`.
class ScriptTriggerEngineFixture : public RuleEngineFixture {
protected:
    ScriptTriggerEngineFixture() {
        engine = makeEngine({recorder}, makeTriggerProviders({platform, dispatcher, *commonVariables}));
    }

    // The providers hold the shared monitors: the engine goes first.
    ~ScriptTriggerEngineFixture() override { engine.reset(); }

    static AutomationRule shellRule(const QString& title, bool enabled = true) {
        AutomationRule rule = ruleOf({nodeOf(RuleNodeKind::action, {instanceOf(kStepKey)})}, title);
        rule.ruleData.instances = {instanceOf(RuleComponentKey(TriggerKeys::scriptShell))};
        rule.isEnabled = enabled;
        return rule;
    }

    /// A rule run by files added to `folder`, titled with the folder.
    static AutomationRule folderRule(const QString& folder) {
        AutomationRule rule = ruleOf({nodeOf(RuleNodeKind::action, {instanceOf(kStepKey)})}, folder);
        rule.ruleData.instances = {
            instanceOf(RuleComponentKey(TriggerKeys::inputFolderContentsChanged),
                       {{QStringLiteral("folder"), RuleComponentValue::string(folder)},
                        {QStringLiteral("change"), RuleComponentValue::string(QStringLiteral("added"))}})};
        return rule;
    }

    void arm(const std::vector<AutomationRule>& rules) {
        if (!realWorkInFlight) {
            ASSERT_TRUE(reload(rules));
            return;
        }
        // The clock runs no faster than real time while real work is in flight: the engine's
        // bounded waits for it (a folder's first look) end by its answer, not by a clock that
        // ran ahead.
        TaskProbe<bool> probe(engine->runtime().apply(RuleHandOver::wholeList(sharedRules(rules))));
        QElapsedTimer sinceAdvance;
        sinceAdvance.start();
        ASSERT_TRUE(spin([&] {
            if (!realWorkInFlight() || sinceAdvance.elapsed() >= 10) {
                clock.advance(10ms);
                sinceAdvance.restart();
            }
            return probe.done();
        }));
        ASSERT_TRUE(!probe.failed() && probe.value());
    }

    /// Set by fixtures whose backends work in real time (the inotify folder watcher's walks).
    std::function<bool()> realWorkInFlight;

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

    std::shared_ptr<AppleScriptTriggerDispatcher> dispatcher =
        std::make_shared<AppleScriptTriggerDispatcher>();
    std::unique_ptr<LiveCommonVariables> commonVariables = std::make_unique<LiveCommonVariables>(platform);
    std::shared_ptr<RecordingActionHandler> recorder = std::make_shared<RecordingActionHandler>();
};

} // namespace mivo::test
