// The component picker over the built-in catalogue, offscreen.
//
// BM_MakeDefinitionGroups/<kind>/<prefix length>: the groups for one keystroke of "window"
//   (length 0 is the empty query), each group's subgroups built as the rows do.
// BM_PaneRefreshFromOneLetterToAll: after the first showing, the refresh from "a" to the full
//   list of triggers, every group expanded: search, grouping, layout and the widgets that come
//   into view, until the event loop is idle.

#include "model/catalog/rule_component_catalog.h"
#include "platform/sim/simulated_clock.h"
#include "ui/component_picker/rule_node_block_picker_pane.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace mivo {
namespace {

using namespace std::chrono_literals;

const RuleComponentCatalog& benchCatalog() {
    static SimulatedClock clock;
    static const RuleComponentCatalog catalog =
        RuleComponentCatalog::builtIn(clock, RuleCatalogContext{}, RulePlatformFeatures::all());
    return catalog;
}

void BM_MakeDefinitionGroups(benchmark::State& state) {
    const RuleNodeKind kind = state.range(0) == 0 ? RuleNodeKind::trigger : RuleNodeKind::action;
    const QString query = QStringLiteral("window").left(int(state.range(1)));
    for (auto _ : state) {
        const QList<RuleComponentPickerGroup> groups =
            RuleNodeBlockPickerPane::makeDefinitionGroups(benchCatalog(), kind, query);
        qsizetype subgroups = 0;
        for (const RuleComponentPickerGroup& group : groups) {
            subgroups += group.subgroups().size();
        }
        benchmark::DoNotOptimize(subgroups);
    }
}
BENCHMARK(BM_MakeDefinitionGroups)
    ->ArgsProduct({{0, 1}, {0, 1, 2, 3, 4, 5, 6}})
    ->Unit(benchmark::kMicrosecond);

void BM_PaneRefreshFromOneLetterToAll(benchmark::State& state) {
    SimulatedClock clock;
    RulePickerPaneServices services;
    services.clock = &clock;
    services.catalog = &benchCatalog();
    services.permissions.read = [](QList<RuleSystemPermissionRequirement>,
                                   std::function<void(QList<RuleSystemPermissionState>)> done) {
        done({});
    };
    RuleNodeBlockPickerPane pane(services, RuleNodeBlockPickerTarget{RuleNodeKind::trigger, std::nullopt},
                                 {});
    pane.resize(290, 900);
    pane.show();
    pane.setPaneVisible(true);
    const auto settle = [&] {
        clock.advance(120ms);
        QApplication::sendPostedEvents();
        QApplication::processEvents();
    };
    pane.setSearchText(QStringLiteral(" "));
    settle();
    for (auto _ : state) {
        state.PauseTiming();
        pane.setSearchText(QStringLiteral("a"));
        settle();
        state.ResumeTiming();
        pane.setSearchText(QString());
        settle();
    }
    qsizetype count = 0;
    for (const RuleComponentPickerGroup& group : pane.definitionGroups()) {
        count += group.definitions.size();
    }
    state.counters["components"] = double(count);
}
BENCHMARK(BM_PaneRefreshFromOneLetterToAll)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace mivo
