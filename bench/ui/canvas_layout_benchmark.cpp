// Canvas layout of a rule of 1,093 nodes (fan-out 3, seven levels, two instances each): every
// slot, centre, column height and the content size at scale 1.
//
// BM_CanvasLayoutWarm: with the measurement cache warm (the common redraw).
// BM_CanvasLayoutCold: with an empty cache, so every card's text is measured.
// BM_CanvasLayoutDeepChain: a chain of 256 nodes, cache warm.

#include "ui/canvas/rule_flow_layout_metrics.h"
#include "ui/canvas/rule_flow_node_measurement_cache.h"

#include <benchmark/benchmark.h>

namespace mivo {
namespace {

RuleNode benchNode(RuleNodeKind kind, std::vector<RuleNode> children) {
    RuleNode node;
    node.id = QUuid::createUuid();
    node.kind = kind;
    node.title = QStringLiteral("Do");
    node.children = std::move(children);
    for (int i = 0; i < 2; ++i) {
        node.instances.push_back(RuleComponentInstance{
            QUuid::createUuid(), RuleComponentKey(QStringLiteral("action.control.delay")), {}});
    }
    return node;
}

RuleNode fan(int levels, RuleNodeKind kind = RuleNodeKind::trigger) {
    std::vector<RuleNode> children;
    if (levels > 1) {
        for (int i = 0; i < 3; ++i) {
            children.push_back(fan(levels - 1, RuleNodeKind::action));
        }
    }
    return benchNode(kind, std::move(children));
}

RuleNode chain(int levels) {
    RuleNode node = benchNode(RuleNodeKind::action, {});
    for (int level = 1; level < levels - 1; ++level) {
        node = benchNode(RuleNodeKind::action, {node});
    }
    return benchNode(RuleNodeKind::trigger, {node});
}

void layOut(benchmark::State& state, const RuleNode& root, bool warm) {
    RuleFlowNodeMeasurementCache cache;
    cache.setRuleNodeCount(4096);
    if (warm) {
        RuleFlowLayout(root, {}, 1, cache);
    }
    for (auto _ : state) {
        if (!warm) {
            state.PauseTiming();
            RuleFlowNodeMeasurementCache fresh;
            fresh.setRuleNodeCount(4096);
            state.ResumeTiming();
            const RuleFlowLayout layout(root, {}, 1, fresh);
            benchmark::DoNotOptimize(layout.contentSize());
        } else {
            const RuleFlowLayout layout(root, {}, 1, cache);
            benchmark::DoNotOptimize(layout.contentSize());
        }
    }
}

void BM_CanvasLayoutWarm(benchmark::State& state) { layOut(state, fan(7), true); }
BENCHMARK(BM_CanvasLayoutWarm)->Iterations(50)->Unit(benchmark::kMillisecond);

void BM_CanvasLayoutCold(benchmark::State& state) { layOut(state, fan(7), false); }
BENCHMARK(BM_CanvasLayoutCold)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_CanvasLayoutDeepChain(benchmark::State& state) { layOut(state, chain(256), true); }
BENCHMARK(BM_CanvasLayoutDeepChain)->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace mivo
