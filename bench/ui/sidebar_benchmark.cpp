// The rules sidebar offscreen with 10,000 rules: 5,000 at the root and 50 groups of 100, half
// of the groups expanded (7,550 rows), in a 260 × 800 viewport.
//
// BM_ScrollStep: one 40-point scroll step and the repaint it causes, repeated down and up the
// list; reports the median and the 99th percentile of the steps in milliseconds.
// BM_RebuildAfterRename: the workspace hands over the rules with one title changed; the rows are
// rebuilt, the list model updated and the list repainted.
// BM_NavigationStructure: the sort behind the rows, alone, over the same 10,000 rules and 50
// groups handed over in shuffled order; and over 10,000 rules as a rules file made elsewhere
// holds them (no orders, random identifiers, the same creation time), where every comparison
// falls through to the identifiers.

#include "model/document/rule_navigation_ordering.h"
#include "platform/sim/memory_settings.h"
#include "platform/sim/simulated_clock.h"
#include "ui/sidebar/automations_sidebar_list_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTimeZone>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <random>

namespace mivo {
namespace {

QUuid numberedID(int n) {
    return QUuid(QStringLiteral("00000000-0000-0000-0000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

constexpr std::size_t kRows = 7550;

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
    UuidSet expanded;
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

/// Whether the fixture's list holds every row it should; skips the benchmark when not.
bool holdsEveryRow(benchmark::State& state, const Fixture& fixture) {
    if (fixture.model.rows().size() != kRows) {
        state.SkipWithError(QStringLiteral("the sidebar shows %1 rows, not %2")
                                .arg(fixture.model.rows().size())
                                .arg(kRows)
                                .toUtf8()
                                .constData());
        return false;
    }
    return true;
}

void BM_ScrollStep(benchmark::State& state) {
    Fixture fixture;
    if (!holdsEveryRow(state, fixture)) {
        return;
    }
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
    if (!holdsEveryRow(state, fixture)) {
        return;
    }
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
    if (fixture.model.rows().size() != kRows) {
        state.SkipWithError("a rebuild lost rows");
    }
}
BENCHMARK(BM_RebuildAfterRename)->Iterations(100)->Unit(benchmark::kMillisecond);

void BM_NavigationStructure(benchmark::State& state) {
    const bool asFiled = state.range(0) == 1;
    std::vector<AutomationRule> rules;
    std::vector<RuleGroup> groups;
    std::size_t expectedRoots = 0;
    if (asFiled) {
        const QDateTime created = QDateTime::fromSecsSinceEpoch(1'700'000'000, QTimeZone::utc());
        for (int r = 0; r < 10000; ++r) {
            AutomationRule rule;
            rule.id = QUuid::createUuid();
            rule.metadata.createdAt = created;
            rules.push_back(rule);
        }
        expectedRoots = rules.size();
    } else {
        Fixture fixture;
        rules = fixture.rules;
        groups = fixture.groups;
        std::mt19937 random(7);
        std::shuffle(rules.begin(), rules.end(), random);
        std::shuffle(groups.begin(), groups.end(), random);
        expectedRoots = 5000 + groups.size();
    }
    std::size_t roots = 0;
    std::size_t grouped = 0;
    for (auto _ : state) {
        const RuleNavigationOrdering::Structure made = RuleNavigationOrdering::structure(rules, groups);
        roots = made.rootItems.size();
        grouped = 0;
        for (const auto& members : made.rulesByGroup) {
            grouped += members.size();
        }
        benchmark::DoNotOptimize(made.rootItems.data());
    }
    if (roots != expectedRoots || roots - groups.size() + grouped != rules.size()) {
        state.SkipWithError("the structure lost entries");
    }
    state.counters["rules"] = double(rules.size());
}
BENCHMARK(BM_NavigationStructure)->ArgName("as_filed")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace mivo
