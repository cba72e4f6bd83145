// Two hundred script commands arriving at once, each starting its own rule (a shell step that
// appends a line to a file), on the assembled engine with the real logger, the real clock and
// real child processes: the longest time the main loop goes without a turn from the first
// command until every run has ended, the main thread's own processor time in the longest such
// stretch (what is left of the gap was another program's: on a loaded machine the thread waits
// for a processor), and the time until every run has ended.

#include "bench_definitions.h"
#include "bench_event_loop.h"
#include "engine/confirmation/rule_execution_confirmation_presenter.h"
#include "engine/confirmation/rule_execution_notification_coordinator.h"
#include "engine/control/rule_control_center.h"
#include "engine/logging/rule_logger.h"
#include "engine/process/rule_action_process_runner.h"
#include "engine/runtime/rule_engine.h"
#include "engine/runtime/rule_runtime.h"
#include "engine/status/rule_execution_status_store.h"
#include "engine/status/rule_execution_status_update_queue.h"
#include "platform/linux/system_clock.h"
#include "platform/rule_coded_error.h"
#include "platform/sim/simulated_platform.h"
#include "shared/error_reporter.h"
#include "shared/system_permissions.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <chrono>
#include <ctime>

namespace mivo {
namespace {

using bench::runToEnd;
using namespace std::chrono_literals;

constexpr int kRules = 200;
const RuleComponentKey kShellTrigger(QStringLiteral("trigger.script.shell"));
const RuleComponentKey kAppendKey(QStringLiteral("action.bench.shell-append"));

/// Accepts every subscription set; the benchmark yields its events.
class ScriptProvider final : public RuleTriggerProvider {
public:
    const RuleComponentKey& componentKey() const override { return kShellTrigger; }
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
    std::shared_ptr<RuleTriggerEventStream> m_stream = std::make_shared<RuleTriggerEventStream>();
};

/// A shell step: appends the run's rule id to the file named in the benchmark.
class ShellAppendHandler final : public RuleActionHandler {
public:
    ShellAppendHandler(RuleActionProcessRunner& runner, QString path)
        : m_runner(runner)
        , m_path(std::move(path)) {}
    RuleComponentKey componentKey() const override { return kAppendKey; }
    QCoro::Task<RuleActionExecutionResult> execute(RuleActionContext context) const override {
        auto running = m_runner.runShellScript(QStringLiteral("printf '%s\\n' \"$1\" >> \"$2\""),
                                               {context.rule.id.toString(QUuid::WithoutBraces), m_path}, 30s,
                                               context.cancellation);
        const RuleActionProcessResult result = co_await std::move(running);
        if (result.terminationStatus != 0) {
            throw RuleCodedError(QStringLiteral("append_failed"),
                                 QStringLiteral("The line was not appended."));
        }
        co_return RuleActionExecutionResult{
            {}, {}, RuleActionOutcome::succeeded({QStringLiteral("done"), {}})};
    }

private:
    RuleActionProcessRunner& m_runner;
    QString m_path;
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

class NoCrashReports final : public CrashReportClient {
public:
    void start(const CrashReportConfiguration&) override {}
    void setUser(const QString&) override {}
    void notify(const HandledError&, const std::function<bool(HandledErrorEvent&)>&) override {}
};

RuleComponentCatalog benchCatalog(const Clock& clock) {
    QList<RuleComponentDefinition> all =
        RuleComponentCatalog::builtIn(clock, RuleCatalogContext{}, RulePlatformFeatures::all()).definitions();
    all.append(bench::benchDefinition(kAppendKey, RuleComponentKind::action, QStringLiteral("Append")));
    return RuleComponentCatalog(all, clock);
}

std::vector<AutomationRule> benchRules() {
    std::vector<AutomationRule> rules;
    for (int n = 0; n < kRules; ++n) {
        RuleNode actions;
        actions.id = QUuid::createUuid();
        actions.kind = RuleNodeKind::action;
        actions.instances.push_back(RuleComponentInstance{QUuid::createUuid(), kAppendKey, {}});
        AutomationRule rule;
        rule.id = QUuid::createUuid();
        rule.title = QStringLiteral("Rule %1").arg(n);
        rule.ruleData.id = QUuid::createUuid();
        rule.ruleData.kind = RuleNodeKind::trigger;
        rule.ruleData.instances.push_back(RuleComponentInstance{QUuid::createUuid(), kShellTrigger, {}});
        rule.ruleData.children.push_back(std::move(actions));
        rules.push_back(std::move(rule));
    }
    return rules;
}

struct Engine {
    SimulatedPlatform sim;
    SystemClock clock;
    Platform platform = [this] {
        Platform real = sim.platform;
        real.clock = &clock;
        return real;
    }();
    QTemporaryDir folder;
    QString appended = folder.filePath(QStringLiteral("appended.txt"));
    RuleLogger logger{[this] {
                          RuleLoggerConfiguration configuration;
                          configuration.directory = folder.filePath("Logs");
                          return configuration;
                      }(),
                      clock, sim.hub};
    SystemPermissions permissions{platform};
    RuleControlCenter controlCenter;
    NoScreen presenter;
    RuleExecutionNotificationCoordinator confirmations{clock, presenter};
    RuleExecutionStatusStore store;
    RuleExecutionStatusUpdateQueue queue{store, sim.hub};
    CrashReportTracker tracker{std::make_unique<NoCrashReports>()};
    ErrorReporter errors{tracker};
    RuleActionProcessRunner runner{clock, sim.scripts};
    std::shared_ptr<ScriptProvider> provider = std::make_shared<ScriptProvider>();
    std::unique_ptr<RuleEngine> engine;

    Engine() {
        engine = makeRuleEngine({platform,
                                 {std::make_shared<ShellAppendHandler>(runner, appended)},
                                 {provider},
                                 benchCatalog(clock),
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
};

/// The processor time the calling thread has used.
std::chrono::nanoseconds threadProcessorTime() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

int lineCount(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? int(file.readAll().count('\n')) : 0;
}

void BM_TwoHundredRunsStartingAtOnce(benchmark::State& state) {
    Engine engine;
    const std::vector<AutomationRule> rules = benchRules();
    if (!runToEnd(engine.engine->runtime().apply(RuleHandOver::wholeList(sharedRules(rules)))) ||
        engine.provider->keys.size() != 1) {
        state.SkipWithError("the rules were not armed");
        return;
    }
    const RuleTriggerSubscriptionKey key = *engine.provider->keys.begin();
    double longestGapMs = 0;
    double longestGapBusyMs = 0;
    int round = 0;
    for (auto _ : state) {
        QFile::remove(engine.appended);
        // The main loop's pulse: the longest time between two turns.
        auto last = std::chrono::steady_clock::now();
        auto lastBusy = threadProcessorTime();
        auto longest = std::chrono::steady_clock::duration::zero();
        auto longestBusy = std::chrono::nanoseconds::zero();
        QTimer pulse;
        pulse.setTimerType(Qt::PreciseTimer);
        pulse.setInterval(1);
        QObject::connect(&pulse, &QTimer::timeout, [&] {
            const auto now = std::chrono::steady_clock::now();
            const auto busy = threadProcessorTime();
            if (now - last > longest) {
                longest = now - last;
                longestBusy = busy - lastBusy;
            }
            last = now;
            lastBusy = busy;
        });
        pulse.start();
        // Every command is handed over in one turn, as the bus delivers a burst of calls.
        for (const AutomationRule& rule : rules) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [&engine, &key, id = rule.id] {
                    engine.provider->eventStream()->yield(RuleTriggerEvent::make(
                        kShellTrigger, key, engine.clock.now(),
                        {{QStringLiteral("parameter"),
                          RuleComponentValue::string(id.toString(QUuid::WithoutBraces))}}));
                },
                Qt::QueuedConnection);
        }
        last = std::chrono::steady_clock::now();
        lastBusy = threadProcessorTime();
        const auto ended = [&] {
            if (lineCount(engine.appended) != kRules) {
                return false;
            }
            return std::all_of(rules.begin(), rules.end(), [&](const AutomationRule& rule) {
                return engine.engine->runtime().executionCoordinator().activeExecutions(rule.id).empty();
            });
        };
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (!ended() && std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        pulse.stop();
        if (!ended()) {
            state.SkipWithError("the runs did not all end within 60 s");
            break;
        }
        const double gapMs = std::chrono::duration<double, std::milli>(longest).count();
        if (gapMs > longestGapMs) {
            longestGapMs = gapMs;
            longestGapBusyMs = std::chrono::duration<double, std::milli>(longestBusy).count();
        }
        ++round;
    }
    const RuleLogPersistenceSnapshot flushed = runToEnd(engine.logger.prepareForReading());
    benchmark::DoNotOptimize(flushed);
    if (round > 0 && lineCount(engine.appended) != kRules) {
        state.SkipWithError("not every run appended its line");
    }
    state.counters["longest_main_loop_gap_ms"] = longestGapMs;
    state.counters["its_main_thread_cpu_ms"] = longestGapBusyMs;
}
BENCHMARK(BM_TwoHundredRunsStartingAtOnce)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace
} // namespace mivo
