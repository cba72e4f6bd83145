// The built `mivo` (release) started as a user starts it, on the real backends, with its window,
// in a throwaway home holding N rules (a shell-script trigger and a Run Shell Script action of
// `true` each; with the first argument 1, a hotkey trigger of a combination of its own in place
// of the shell-script trigger, so up to 528 key grabs). Every rule is complete, and a run that
// arms fewer than all of them is an error, not a figure. Needs an X display (xvfb-run) and a
// session bus (dbus-run-session).
//
// BM_ExecToArmed: from exec to the "Armed N rules" line (the first reload after the initial
// load has reconciled every provider); SIGTERM and the final save after each start are not
// timed. Median of 10.
// BM_ExecToArmedMixed: the same from exec to armed with 10,000 rules of every trigger,
// condition and action the catalogue holds (a fourth with a hotkey of its own and a fourth with
// a shell-script trigger, each with a clipboard condition and a Run Shell Script action of
// `true`, all of them complete; the others cycle through every trigger, every common variable
// as a condition and every action, as the catalogue makes them, followed by the same script
// action, complete or not). A run that arms fewer than the complete half is an error; the
// figure reports how many it armed. Median of 5.
// Both report, beside the time, the CPU time Mivo had used by then (`cpu_ms`, all threads) and
// that of its main thread alone (`main_cpu_ms`), in ms of clock ticks, which the load of other
// processes on the machine changes less than the time.
// BM_IdleAfterArming: once armed and settled (2 s), 30 s untouched: the CPU time the process
// used (utime + stime from /proc/<pid>/stat, in clock ticks) and its voluntary context
// switches (/proc/<pid>/status) in that span, and its resident memory at the end (VmRSS, MiB).

#include "../support/bench_xcb.h"
#include "mivo_home.h"
#include "model/catalog/common_variable_definitions.h"
#include "model/catalog/rule_component_catalog.h"
#include "model/conditions/rule_condition_expression.h"
#include "model/configurations/rule_hotkey.h"
#include "model/configurations/rule_script_source_configuration.h"
#include "platform/key_codes.h"
#include "platform/private_system_bus.h"
#include "platform/sim/simulated_platform.h"
#include "rule_documents.h"
#include "storage/rule_file_coding.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <unistd.h>

namespace mivo {
namespace {

using bench::hotkeyText;

RuleComponentInstance scriptAction(const RuleComponentCatalog& catalog) {
    // A rule with an empty script is incomplete and never armed.
    RuleComponentInstance script =
        *catalog.newInstance(RuleComponentKey(QStringLiteral("action.run-shell-script")));
    script.configuration.values.insert_or_assign(
        QStringLiteral("script"),
        RuleScriptSourceConfiguration{RuleScriptSourceMode::text, QStringLiteral("true"), {}, true}
            .componentValue());
    return script;
}

RuleComponentInstance conditionOn(const QString& variableKey, RuleValueOperator comparison,
                                  std::optional<RuleComponentValue> operand) {
    RuleConditionExpression expression;
    expression.variable.source = RuleVariableReference::Source::common;
    expression.variable.key = variableKey;
    expression.comparisonOperator = comparison;
    expression.operand = std::move(operand);
    return RuleComponentInstance{QUuid::createUuid(), RuleComponentKey(variableKey),
                                 RuleComponentConfiguration{expression.configurationValues()}};
}

RuleNode ruleNode(RuleNodeKind kind, std::vector<RuleComponentInstance> instances,
                  std::vector<RuleNode> children = {}) {
    RuleNode node;
    node.id = QUuid::createUuid();
    node.kind = kind;
    node.instances = std::move(instances);
    node.children = std::move(children);
    return node;
}

struct MixedRules {
    QByteArray file;
    /// The rules that are complete, which every run must arm.
    int complete = 0;
};

MixedRules mixedRulesFile(int ruleCount) {
    SimulatedPlatform sim;
    const RuleComponentCatalog catalog = RuleComponentCatalog::forPlatform(sim.platform);
    QList<RuleComponentKey> triggers;
    QList<RuleComponentKey> actions;
    for (const RuleComponentDefinition& definition : catalog.definitions()) {
        (definition.kind == RuleComponentKind::trigger ? triggers : actions).append(definition.key);
    }
    const QList<RuleVariableDefinition>& variables = commonVariableDefinitions();
    const QDateTime now = QDateTime(QDate(2026, 1, 1), QTime(9, 0), Qt::UTC);
    MixedRules made;
    RuleFile file;
    file.schemaVersion = RuleFile::kSupportedSchemaVersion;
    for (int index = 0; index < ruleCount; ++index) {
        AutomationRule rule;
        rule.id = QUuid::createUuid();
        rule.title = QStringLiteral("Rule %1").arg(index);
        rule.metadata.createdAt = now;
        rule.metadata.updatedAt = now;
        RuleComponentInstance trigger;
        RuleComponentInstance condition;
        std::vector<RuleComponentInstance> steps;
        const int other = index / 2;
        if (index % 4 < 2) {
            const bool hotkey = index % 4 == 0;
            trigger =
                *catalog.newInstance(RuleComponentKey(hotkey ? QStringLiteral("trigger.input.hot-key-pressed")
                                                             : QStringLiteral("trigger.script.shell")));
            if (hotkey) {
                trigger.configuration.values[QStringLiteral("key")] =
                    RuleComponentValue::string(hotkeyText(index / 4));
            }
            condition = conditionOn(QStringLiteral("common.clipboard-text"), RuleValueOperator::notEquals,
                                    RuleComponentValue::string(QStringLiteral("a")));
            ++made.complete;
        } else {
            trigger = *catalog.newInstance(triggers[other % triggers.size()]);
            const RuleVariableDefinition& variable = variables[other % variables.size()];
            const RuleValueOperator comparison =
                variable.schema.operators.value(0, RuleValueOperator::equals);
            condition = conditionOn(variable.key, comparison,
                                    operatorTakesOperand(comparison)
                                        ? std::optional(defaultOperand(variable.schema, now))
                                        : std::nullopt);
            steps.push_back(*catalog.newInstance(actions[other % actions.size()]));
        }
        steps.push_back(scriptAction(catalog));
        std::vector<RuleNode> actionNodes;
        for (RuleComponentInstance& step : steps) {
            actionNodes.push_back(ruleNode(RuleNodeKind::action, {std::move(step)}));
        }
        // The actions one after another: each node the only child of the one before.
        RuleNode chain = std::move(actionNodes.back());
        for (auto node = actionNodes.rbegin() + 1; node != actionNodes.rend(); ++node) {
            node->children = {std::move(chain)};
            chain = std::move(*node);
        }
        rule.ruleData =
            ruleNode(RuleNodeKind::trigger, {std::move(trigger)},
                     {ruleNode(RuleNodeKind::condition, {std::move(condition)}, {std::move(chain)})});
        file.rules.push_back(std::move(rule));
    }
    made.file = encodeRuleFile(file);
    return made;
}

/// Starts Mivo and waits for its "Armed N rules" line; the N it reported, none when the line did
/// not come within 60 s.
std::optional<int> startUntilArmed(QProcess& process, const bench::MivoHome& home,
                                   const QString& program = QStringLiteral(MIVO_BINARY)) {
    return bench::startUntilArmed(process, home, program, std::chrono::seconds(60));
}

/// False (the benchmark skipped with the reason) unless Mivo armed every rule of the file.
bool armedEveryRule(benchmark::State& state, std::optional<int> armed, int ruleCount) {
    if (!armed) {
        state.SkipWithError("Mivo did not report its armed rules");
        return false;
    }
    if (*armed != ruleCount) {
        state.SkipWithError(
            QStringLiteral("Mivo armed %1 of %2 rules").arg(*armed).arg(ruleCount).toUtf8().constData());
        return false;
    }
    return true;
}

struct ProcessTimes {
    qint64 cpuTicks = 0;
    qint64 voluntarySwitches = 0;
    qint64 residentKiB = 0;
};

ProcessTimes processTimes(qint64 pid, const QString& statPath = {}) {
    ProcessTimes times;
    QFile stat(statPath.isEmpty() ? QStringLiteral("/proc/%1/stat").arg(pid) : statPath);
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray text = stat.readAll();
        // The fields after the command name, which may hold spaces, start after the last ")".
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        // utime and stime are fields 14 and 15; the list starts at field 3.
        times.cpuTicks = fields.value(11).toLongLong() + fields.value(12).toLongLong();
    }
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("voluntary_ctxt_switches:")) {
                times.voluntarySwitches = line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
            } else if (line.startsWith("VmRSS:")) {
                // "VmRSS:     67412 kB"
                times.residentKiB =
                    line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toLongLong();
            }
        }
    }
    return times;
}

/// The CPU time the process and its main thread have used so far, in ms.
void countCpuTime(benchmark::State& state, qint64 pid) {
    const double msPerTick = 1000.0 / double(sysconf(_SC_CLK_TCK));
    state.counters["cpu_ms"] = double(processTimes(pid).cpuTicks) * msPerTick;
    state.counters["main_cpu_ms"] =
        double(processTimes(pid, QStringLiteral("/proc/%1/task/%1/stat").arg(pid)).cpuTicks) * msPerTick;
}

void BM_ExecToArmed(benchmark::State& state) {
    const int ruleCount = int(state.range(1));
    const QByteArray rules = bench::rulesFile(ruleCount, state.range(0) == 1);
    for (auto _ : state) {
        bench::MivoHome home(rules);
        QProcess process;
        QElapsedTimer timer;
        timer.start();
        if (!armedEveryRule(state, startUntilArmed(process, home), ruleCount)) {
            bench::stopProcess(process);
            break;
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        countCpuTime(state, process.processId());
        bench::stopProcess(process);
    }
}
// {hotkeys, rules}: no rules; 500 shell-script rules; 500 and 2,000 hotkey rules (past 528
// rules the combinations repeat, and a repeated combination shares its grab).
BENCHMARK(BM_ExecToArmed)
    ->Args({0, 0})
    ->Args({0, 500})
    ->Args({1, 500})
    ->Args({1, 2000})
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

/// The grabs that `count` hotkey rules of the benchmark's rules file ask the X server for: each
/// key code that carries the combination's key, with each mix of Caps Lock and Num Lock.
struct ServerGrab {
    xcb_keycode_t keyCode;
    uint16_t modifiers;
};

std::vector<ServerGrab> hotkeyGrabs(bench::BenchXcb& x, int count) {
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(x.connection());
    const auto keyCodesOf = [symbols](xcb_keysym_t keysym) {
        std::vector<xcb_keycode_t> codes;
        if (xcb_keycode_t* found = xcb_key_symbols_get_keycode(symbols, keysym)) {
            for (xcb_keycode_t* code = found; *code != 0; ++code) {
                codes.push_back(*code);
            }
            std::free(found);
        }
        return codes;
    };
    uint16_t numLock = 0;
    const std::vector<xcb_keycode_t> numLockCodes = keyCodesOf(0xff7f);
    if (xcb_get_modifier_mapping_reply_t* mapping = xcb_get_modifier_mapping_reply(
            x.connection(), xcb_get_modifier_mapping(x.connection()), nullptr)) {
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(mapping);
        for (int index = 0; index < 8 * mapping->keycodes_per_modifier; ++index) {
            if (codes[index] != 0 &&
                std::find(numLockCodes.begin(), numLockCodes.end(), codes[index]) != numLockCodes.end()) {
                numLock = uint16_t(1u << (index / mapping->keycodes_per_modifier));
            }
        }
        std::free(mapping);
    }
    std::vector<uint16_t> locks{0, XCB_MOD_MASK_LOCK};
    if (numLock != 0) {
        locks.push_back(numLock);
        locks.push_back(uint16_t(numLock | XCB_MOD_MASK_LOCK));
    }
    std::vector<ServerGrab> grabs;
    for (int index = 0; index < count; ++index) {
        const std::optional<RuleHotkey> hotkey = RuleHotkey::fromText(bench::hotkeyText(index), true);
        const std::optional<quint32> keysym =
            hotkey ? KeyCodes::keysym(quint16(hotkey->keyCode)) : std::nullopt;
        if (!keysym) {
            continue;
        }
        const uint16_t modifiers = KeyCodes::xModifierMask(hotkey->modifiers.rawValue());
        for (const xcb_keycode_t keyCode : keyCodesOf(*keysym)) {
            for (const uint16_t lock : locks) {
                grabs.push_back({keyCode, uint16_t(modifiers | lock)});
            }
        }
    }
    xcb_key_symbols_free(symbols);
    return grabs;
}

/// The time the X server takes to answer `grabs` as passive key grabs on the root window from a
/// client of their own, all sent before the first answer is read, as Mivo sends them; none when
/// any was refused or there is no display.
std::optional<double> serverGrabMs(const std::vector<ServerGrab>& grabs) {
    bench::BenchXcb x;
    if (!x.isConnected() || grabs.empty()) {
        return std::nullopt;
    }
    x.atom("WM_NAME"); // one answer before the clock starts: the connection is up
    QElapsedTimer timer;
    timer.start();
    std::vector<xcb_void_cookie_t> cookies;
    cookies.reserve(grabs.size());
    for (const ServerGrab& grab : grabs) {
        cookies.push_back(xcb_grab_key_checked(x.connection(), 1, x.root(), grab.modifiers, grab.keyCode,
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }
    int refused = 0;
    for (const xcb_void_cookie_t cookie : cookies) {
        if (xcb_generic_error_t* error = xcb_request_check(x.connection(), cookie)) {
            ++refused;
            std::free(error);
        }
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    // Given back in one request and answered before the start that follows, which must find
    // the server done with them.
    xcb_ungrab_key(x.connection(), XCB_GRAB_ANY, x.root(), XCB_MOD_MASK_ANY);
    x.atom("WM_NAME");
    return refused == 0 ? std::optional(ms) : std::nullopt;
}

/// Exec to armed with 500 hotkey rules (as BM_ExecToArmed {1, 500}) over the start with no rules,
/// the two started alternately in the same rounds (10 each), so that the ratio holds under
/// whatever load the machine has; with MIVO_BASELINE_BINARY naming another build, that build's
/// pair in the same rounds too. Medians in ms and the ratio of each pair; beside them, in the same
/// rounds, the time the X server alone takes to answer the grabs of the 500 hotkeys from a bare
/// client (`x_server_grabs_ms`, for `x_server_grabs` grabs), which no start with them can go below.
void BM_ExecToArmedOverEmpty(benchmark::State& state) {
    const QByteArray empty = bench::rulesFile(0, false);
    const QByteArray hotkeys = bench::rulesFile(500, true);
    std::vector<ServerGrab> grabs;
    {
        bench::BenchXcb x;
        if (x.isConnected()) {
            grabs = hotkeyGrabs(x, 500);
        }
    }
    if (grabs.size() < 500) {
        state.SkipWithError("the hotkeys' grabs could not be listed (no X display?)");
        return;
    }
    std::vector<double> serverMs;
    struct Build {
        std::string name;
        QString program;
        std::vector<double> emptyMs;
        std::vector<double> hotkeyMs;
    };
    std::vector<Build> builds{{"mivo", QStringLiteral(MIVO_BINARY), {}, {}}};
    const QString baseline = qEnvironmentVariable("MIVO_BASELINE_BINARY");
    if (!baseline.isEmpty()) {
        builds.push_back({"baseline", baseline, {}, {}});
    }
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values.empty() ? 0.0 : values[values.size() / 2];
    };
    for (auto _ : state) {
        for (int round = 0; round < 10; ++round) {
            const std::optional<double> server = serverGrabMs(grabs);
            if (!server) {
                state.SkipWithError("the X server refused some of the hotkeys' grabs to a bare client");
                return;
            }
            serverMs.push_back(*server);
            for (Build& build : builds) {
                for (const bool withHotkeys : {false, true}) {
                    bench::MivoHome home(withHotkeys ? hotkeys : empty);
                    QProcess process;
                    QElapsedTimer timer;
                    timer.start();
                    const std::optional<int> armed = startUntilArmed(process, home, build.program);
                    const double ms = double(timer.nsecsElapsed()) / 1e6;
                    bench::stopProcess(process);
                    if (!armedEveryRule(state, armed, withHotkeys ? 500 : 0)) {
                        return;
                    }
                    (withHotkeys ? build.hotkeyMs : build.emptyMs).push_back(ms);
                }
            }
        }
    }
    for (const Build& build : builds) {
        const double emptyMedian = median(build.emptyMs);
        const double hotkeyMedian = median(build.hotkeyMs);
        state.counters[build.name + "_0_rules_ms"] = emptyMedian;
        state.counters[build.name + "_500_hotkeys_ms"] = hotkeyMedian;
        state.counters[build.name + "_ratio"] = hotkeyMedian / emptyMedian;
    }
    state.counters["x_server_grabs"] = double(grabs.size());
    state.counters["x_server_grabs_ms"] = median(serverMs);
}
BENCHMARK(BM_ExecToArmedOverEmpty)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ExecToArmedMixed(benchmark::State& state) {
    const int ruleCount = int(state.range(0));
    const MixedRules rules = mixedRulesFile(ruleCount);
    // The power triggers need a power service on the system bus, as a desktop has: without one,
    // arming waits for their retries.
    test::PrivateSystemBus systemBus;
    if (!systemBus.isConnected() ||
        !systemBus.startTemplate(QStringLiteral("upower"), QStringLiteral("org.freedesktop.UPower"))) {
        state.SkipWithError("no stand-in system bus with a power service (dbus-daemon, python3-dbusmock)");
        return;
    }
    // MIVO_BENCHMARKED_BINARY names another build to time (an earlier commit's, for a pair run
    // alternately with this one).
    const QString program = qEnvironmentVariable("MIVO_BENCHMARKED_BINARY", QStringLiteral(MIVO_BINARY));
    for (auto _ : state) {
        bench::MivoHome home(rules.file);
        home.environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), systemBus.address());
        QProcess process;
        QElapsedTimer timer;
        timer.start();
        const std::optional<int> armed = startUntilArmed(process, home, program);
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        if (!armed || *armed < rules.complete) {
            state.SkipWithError(QStringLiteral("Mivo armed %1 of the %2 complete rules")
                                    .arg(armed.value_or(-1))
                                    .arg(rules.complete)
                                    .toUtf8()
                                    .constData());
            bench::stopProcess(process);
            break;
        }
        state.SetIterationTime(seconds);
        state.counters["armed"] = double(*armed);
        countCpuTime(state, process.processId());
        bench::stopProcess(process);
    }
}
BENCHMARK(BM_ExecToArmedMixed)
    ->Arg(10000)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

void BM_IdleAfterArming(benchmark::State& state) {
    const int ruleCount = int(state.range(1));
    const QByteArray rules = bench::rulesFile(ruleCount, state.range(0) == 1);
    for (auto _ : state) {
        bench::MivoHome home(rules);
        QProcess process;
        if (!armedEveryRule(state, startUntilArmed(process, home), ruleCount)) {
            bench::stopProcess(process);
            break;
        }
        QThread::sleep(2);
        const ProcessTimes before = processTimes(process.processId());
        QThread::sleep(30);
        const ProcessTimes after = processTimes(process.processId());
        if (after.residentKiB <= 0) {
            state.SkipWithError("Mivo's resident memory could not be read");
            bench::stopProcess(process);
            break;
        }
        state.counters["cpu_ticks"] = double(after.cpuTicks - before.cpuTicks);
        state.counters["voluntary_switches"] = double(after.voluntarySwitches - before.voluntarySwitches);
        state.counters["rss_mib"] = double(after.residentKiB) / 1024.0;
        bench::stopProcess(process);
    }
}
// {hotkeys, rules}, with the window: 500 shell-script rules; 500 hotkey rules; one hotkey rule,
// the cost of the process itself.
BENCHMARK(BM_IdleAfterArming)
    ->Args({0, 500})
    ->Args({1, 500})
    ->Args({0, 0})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace
} // namespace mivo
