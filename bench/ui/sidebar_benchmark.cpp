// The rules sidebar offscreen with 10,000 rules: 5,000 at the root and 50 groups of 100, half
// of the groups expanded (7,550 rows), in a 260 × 800 viewport.
//
// BM_ScrollStep: one 40-point scroll step and the repaint it causes, repeated down and up the
// list; reports the median and the 99th percentile of the steps in milliseconds.
// BM_RebuildAfterRename: the workspace hands over the rules with one title changed; the rows are
// rebuilt, the list model updated and the list repainted.

#include "platform/sim/memory_settings.h"
#include "platform/sim/simulated_clock.h"
#include "ui/sidebar/automations_sidebar_list_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTimeZone>
#include <algorithm>
#include <benchmark/benchmark.h>

namespace mivo {
namespace {

QUuid numberedID(int n) {
    return QUuid(QStringLiteral("00000000-0000-0000-0000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

struct Fixture {
    Fixture() {
        int next = 1;
        const QDateTime created = QDateTime::fromSecsSinceEpoch(1'700'000'000, QTimeZone::utc());
        for (int g = 0; g < 50; ++g) {
            RuleGroup group;
            group.id = numberedID(next++);
            group.title = QStringLiteral("Group %1").arg(g);
            group.metadata.rootOrder = (g * 101 + 50) * 100.0;
            groups.push_back(group);
            if (g % 2 == 0) {
                expanded.insert(group.id);
            }
            for (int r = 0; r < 100; ++r) {
                AutomationRule rule;
                rule.id = numberedID(next++);
                rule.title = QStringLiteral("Grouped rule %1.%2").arg(g).arg(r);
                rule.metadata.createdAt = created;
                rule.metadata.groupID = group.id;
                rule.metadata.groupOrder = (r + 1) * 100.0;
                rules.push_back(rule);
            }
        }
        for (int r = 0; r < 5000; ++r) {
            AutomationRule rule;
            rule.id = numberedID(next++);
            rule.title = QStringLiteral("Rule %1").arg(r);
            rule.metadata.createdAt = created;
            rule.metadata.rootOrder = (r + 1) * 100.0;
            rules.push_back(rule);
        }
        model.setGroups(groups);
        model.setRules(rules);
        model.setExpandedGroupIDs(expanded);
        view.resize(260, 800);
        view.show();
        QCoreApplication::processEvents();
    }

    std::vector<AutomationRule> rules;
    std::vector<RuleGroup> groups;
    QSet<QUuid> expanded;
    MemorySettings settings;
    SimulatedClock clock;
    AutomationsSidebarModel model{{}, {}, settings};
    AutomationsSidebarListView view{model, clock};
};

void reportPercentiles(benchmark::State& state, std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    state.counters["median_ms"] = samples[samples.size() / 2];
    state.counters["p99_ms"] = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
}

void BM_ScrollStep(benchmark::State& state) {
    Fixture fixture;
    QScrollBar* bar = fixture.view.verticalScrollBar();
    int direction = 1;
    std::vector<double> samples;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        if (bar->value() + 40 * direction > bar->maximum() || bar->value() + 40 * direction < 0) {
            direction = -direction;
        }
        bar->setValue(bar->value() + 40 * direction);
        fixture.view.viewport()->repaint();
        samples.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    reportPercentiles(state, std::move(samples));
    state.counters["rows"] = double(fixture.model.rows().size());
}
BENCHMARK(BM_ScrollStep)->Iterations(2000)->Unit(benchmark::kMillisecond);

void BM_RebuildAfterRename(benchmark::State& state) {
    Fixture fixture;
    std::vector<double> samples;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<AutomationRule> renamed = fixture.rules;
        renamed[size_t(round % renamed.size())].title = QStringLiteral("Renamed %1").arg(round);
        ++round;
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        fixture.model.setRules(std::move(renamed));
        fixture.view.viewport()->repaint();
        samples.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    reportPercentiles(state, std::move(samples));
    state.counters["rows"] = double(fixture.model.rows().size());
}
BENCHMARK(BM_RebuildAfterRename)->Iterations(100)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace mivo

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
