// The rule executor walking one action node of 1,000 instances whose handler returns at once,
// with the real logger writing every step to a file in a temporary folder: the time per step,
// including the wait until every entry is on disk.

#include "bench_definitions.h"
#include "bench_event_loop.h"
#include "engine/actions/rule_action_registry.h"
#include "engine/execution/rule_executor.h"
#include "engine/logging/rule_logger.h"
#include "model/catalog/rule_component_catalog.h"
#include "platform/linux/system_clock.h"
#include "platform/notification_hub.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace mivo {
namespace {

using bench::runToEnd;

const RuleComponentKey kNoOpKey(QStringLiteral("action.bench.no-op"));
constexpr int kSteps = 1000;

class NoOpHandler final : public RuleActionHandler {
public:
    RuleComponentKey componentKey() const override { return kNoOpKey; }
    QCoro::Task<RuleActionExecutionResult> execute(RuleActionContext) const override {
        co_return RuleActionExecutionResult{
            {}, {}, RuleActionOutcome::succeeded({QStringLiteral("done"), {}})};
    }
};

QList<RuleComponentDefinition> definitions(const Clock& clock) {
    QList<RuleComponentDefinition> all =
        RuleComponentCatalog::builtIn(clock, RuleCatalogContext{}, RulePlatformFeatures::all()).definitions();
    all.append(bench::benchDefinition(kNoOpKey, RuleComponentKind::action, QStringLiteral("Do nothing")));
    return all;
}

AutomationRule sequentialRule() {
    RuleNode actions;
    actions.id = QUuid::createUuid();
    actions.kind = RuleNodeKind::action;
    actions.title = QStringLiteral("Steps");
    for (int step = 0; step < kSteps; ++step) {
        actions.instances.push_back(RuleComponentInstance{QUuid::createUuid(), kNoOpKey, {}});
    }
    AutomationRule rule;
    rule.id = QUuid::createUuid();
    rule.title = QStringLiteral("A thousand steps");
    rule.ruleData.id = QUuid::createUuid();
    rule.ruleData.kind = RuleNodeKind::trigger;
    rule.ruleData.children.push_back(std::move(actions));
    return rule;
}

void BM_ThousandSequentialNoOpSteps(benchmark::State& state) {
    SystemClock clock;
    NotificationHub hub;
    const RuleComponentCatalog catalog(definitions(clock), clock);
    const AutomationRule rule = sequentialRule();
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        RuleLoggerConfiguration configuration;
        configuration.directory = folder.filePath(QStringLiteral("Logs"));
        RuleLogger logger(configuration, clock, hub);
        RuleExecutor executor(RuleActionRegistry({std::make_shared<NoOpHandler>()}, catalog,
                                                 RuleCommonVariableResolver{}, RuleActionPermissions{}),
                              RuleConditionRegistry{}, logger, clock);
        state.ResumeTiming();

        const auto ending = runToEnd(executor.run(
            rule, RuleTriggerEvent{}, QUuid::createUuid(), std::make_shared<RuleActionOutputStore>(), {}, {},
            {}, [] { return std::optional<RuleExecutionOutcome>(); },
            [](std::optional<RuleExecutionActivityPhase>, RuleExecutionItemID,
               RuleExecutionItemStatus) -> QCoro::Task<void> { co_return; }));
        const RuleLogPersistenceSnapshot flushed = runToEnd(logger.prepareForReading());
        benchmark::DoNotOptimize(flushed);
        if (!ending.outcome || ending.outcome->reason().code != QStringLiteral("all_steps_completed") ||
            ending.itemStatuses.size() != kSteps) {
            state.SkipWithError("the walk did not run every step");
        }
    }
    state.counters["time_per_step"] = benchmark::Counter(
        double(kSteps), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ThousandSequentialNoOpSteps)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace
} // namespace mivo
