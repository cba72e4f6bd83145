// The assembled engine arming 500 enabled rules (twenty trigger configurations, two conditions
// and three actions each) over simulated providers that accept every subscription set: a full
// reload from the call until every provider holds its keys, and the incremental path for one
// edited rule among the 500.

#include "bench_definitions.h"
#include "bench_event_loop.h"
#include "engine/confirmation/rule_execution_confirmation_presenter.h"
#include "engine/confirmation/rule_execution_notification_coordinator.h"
#include "engine/control/rule_control_center.h"
#include "engine/logging/rule_logger.h"
#include "engine/runtime/rule_engine.h"
#include "engine/runtime/rule_runtime.h"
#include "engine/status/rule_execution_status_store.h"
#include "engine/status/rule_execution_status_update_queue.h"
#include "model/conditions/rule_condition_expression.h"
#include "platform/sim/simulated_platform.h"
#include "shared/error_reporter.h"
#include "shared/system_permissions.h"

#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>

namespace mivo {
namespace {

using bench::runToEnd;

constexpr int kRules = 500;
constexpr int kTriggers = 20;
const RuleComponentKey kNoOpKey(QStringLiteral("action.bench.no-op"));

RuleComponentKey triggerKey(int n) { return RuleComponentKey(QStringLiteral("trigger.bench.t%1").arg(n)); }

class AcceptingProvider final : public RuleTriggerProvider {
public:
    explicit AcceptingProvider(RuleComponentKey key)
        : m_key(std::move(key)) {}
    const RuleComponentKey& componentKey() const override { return m_key; }
    std::shared_ptr<RuleTriggerEventStream> eventStream() const override { return m_stream; }
    QCoro::Task<void> update(RuleTriggerSubscriptionKeySet subscriptions) override {
        keys = std::move(subscriptions);
        co_return;
    }
    QCoro::Task<void> shutdown() override {
        m_stream->finish();
        co_return;
    }
    RuleTriggerSubscriptionKeySet keys;

private:
    RuleComponentKey m_key;
    std::shared_ptr<RuleTriggerEventStream> m_stream = std::make_shared<RuleTriggerEventStream>();
};

class NoScreen final : public RuleExecutionConfirmationPresenter {
public:
    bool hasAvailableScreen() const override { return false; }
    bool showConfirmation(RuleExecutionConfirmationCard) override { return false; }
    bool showStatus(const QUuid&, const QUuid&, const QString&, const QString&, const QString&) override {
        return false;
    }
    void dismiss(const QUuid&) override {}
};

/// Takes no report: the providers accept every set.
class NoCrashReports final : public CrashReportClient {
public:
    void start(const CrashReportConfiguration&) override {}
    void setUser(const QString&) override {}
    void notify(const HandledError&, const std::function<bool(HandledErrorEvent&)>&) override {}
};

RuleComponentCatalog benchCatalog(const Clock& clock) {
    QList<RuleComponentDefinition> all =
        RuleComponentCatalog::builtIn(clock, RuleCatalogContext{}, RulePlatformFeatures::all()).definitions();
    for (int n = 0; n < kTriggers; ++n) {
        all.append(bench::benchDefinition(triggerKey(n), RuleComponentKind::trigger,
                                          QStringLiteral("Bench trigger %1").arg(n)));
    }
    all.append(bench::benchDefinition(kNoOpKey, RuleComponentKind::action, QStringLiteral("Do nothing")));
    return RuleComponentCatalog(all, clock);
}

RuleComponentInstance instance(const RuleComponentKey& key, RuleComponentValue::Dictionary values = {}) {
    return RuleComponentInstance{QUuid::createUuid(), key, RuleComponentConfiguration{std::move(values)}};
}

RuleNode node(RuleNodeKind kind, std::vector<RuleComponentInstance> instances,
              std::vector<RuleNode> children = {}) {
    RuleNode made;
    made.id = QUuid::createUuid();
    made.kind = kind;
    made.instances = std::move(instances);
    made.children = std::move(children);
    return made;
}

RuleComponentInstance clipboardIs(const QString& text) {
    RuleConditionExpression expression;
    expression.variable.source = RuleVariableReference::Source::common;
    expression.variable.key = QStringLiteral("common.clipboard-text");
    expression.comparisonOperator = RuleValueOperator::equals;
    expression.operand = RuleComponentValue::string(text);
    return instance(RuleComponentKey(expression.variable.key), expression.configurationValues());
}

std::vector<AutomationRule> benchRules() {
    std::vector<AutomationRule> rules;
    for (int n = 0; n < kRules; ++n) {
        AutomationRule rule;
        rule.id = QUuid::createUuid();
        rule.title = QStringLiteral("Rule %1").arg(n);
        RuleNode actions =
            node(RuleNodeKind::action, {instance(kNoOpKey), instance(kNoOpKey), instance(kNoOpKey)});
        RuleNode conditions =
            node(RuleNodeKind::condition,
                 {clipboardIs(QStringLiteral("a")), clipboardIs(QStringLiteral("b"))}, {std::move(actions)});
        rule.ruleData =
            node(RuleNodeKind::trigger, {instance(triggerKey(n % kTriggers))}, {std::move(conditions)});
        rule.ruleData.id = QUuid::createUuid();
        rules.push_back(std::move(rule));
    }
    return rules;
}

struct Engine {
    SimulatedPlatform sim;
    QTemporaryDir folder;
    RuleLogger logger{[this] {
                          RuleLoggerConfiguration configuration;
                          configuration.directory = folder.filePath("Logs");
                          return configuration;
                      }(),
                      sim.clock, sim.hub};
    SystemPermissions permissions{sim.platform};
    RuleControlCenter controlCenter;
    NoScreen presenter;
    RuleExecutionNotificationCoordinator confirmations{sim.clock, presenter};
    RuleExecutionStatusStore store;
    RuleExecutionStatusUpdateQueue queue{store, sim.hub};
    CrashReportTracker tracker{std::make_unique<NoCrashReports>()};
    ErrorReporter errors{tracker};
    std::vector<std::shared_ptr<AcceptingProvider>> providers;
    std::unique_ptr<RuleEngine> engine;

    Engine() {
        std::vector<std::shared_ptr<RuleTriggerProvider>> all;
        for (int n = 0; n < kTriggers; ++n) {
            providers.push_back(std::make_shared<AcceptingProvider>(triggerKey(n)));
            all.push_back(providers.back());
        }
        engine = makeRuleEngine({sim.platform,
                                 {},
                                 all,
                                 benchCatalog(sim.clock),
                                 permissions,
                                 controlCenter,
                                 logger,
                                 queue,
                                 confirmations,
                                 presenter,
                                 errors});
    }
    ~Engine() {
        runToEnd([](RuleRuntime& runtime) -> QCoro::Task<bool> {
            co_await runtime.shutdown();
            co_return true;
        }(engine->runtime()));
    }

    /// The first reload waits for the permission refresh; the figures are of later ones.
    bool reload(std::vector<AutomationRule> rules) {
        return runToEnd(engine->runtime().apply(RuleHandOver::wholeList(sharedRules(std::move(rules)))));
    }
};

void BM_ReloadFiveHundredRules(benchmark::State& state) {
    Engine engine;
    std::vector<AutomationRule> rules = benchRules();
    engine.reload(rules);
    for (auto _ : state) {
        // The same rules in another order: every one is armed again.
        std::rotate(rules.begin(), rules.begin() + 1, rules.end());
        if (!engine.reload(rules) || engine.providers.front()->keys.empty()) {
            state.SkipWithError("reload did not arm the rules");
            break;
        }
    }
}
BENCHMARK(BM_ReloadFiveHundredRules)->Unit(benchmark::kMillisecond);

void BM_ApplyOneChangedRuleAmongFiveHundred(benchmark::State& state) {
    Engine engine;
    std::vector<AutomationRule> rules = benchRules();
    engine.reload(rules);
    for (auto _ : state) {
        rules[250].title = QStringLiteral("Edited %1").arg(state.iterations());
        runToEnd([](RuleRuntime& runtime, std::vector<AutomationRule> all) -> QCoro::Task<bool> {
            const QUuid edited = all[250].id;
            UuidHash<bool> validity;
            validity.insert(edited, true);
            // Named before it is awaited: GCC 12 destroys a temporary of a co_await expression twice.
            RuleHandOver handOver{.rules = sharedRules(std::move(all)),
                                  .editedValidity = std::move(validity)};
            co_await runtime.apply(std::move(handOver));
            co_return true;
        }(engine.engine->runtime(), rules));
    }
}
BENCHMARK(BM_ApplyOneChangedRuleAmongFiveHundred)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace mivo
