// A keystroke in the node editor's trigger or action picker, the way the user's key takes it:
// the application's catalogue and picker services composed as the application composes them
// (simulated desktop, real clock, so every timer on the path runs for real), the pane shown at
// the drawer's size, a key press and release sent to the search field, and the event loop run
// until the results view has painted the filtered list.
//
// BM_KeystrokeToRepaintedList/<kind>: kind 0 triggers, 1 actions. Each iteration is one key of
// a cycle that types a word letter by letter and erases it again (every key changes the
// results). Reports the median, the 99th percentile and the slowest keystroke in milliseconds;
// an iteration whose list did not end up showing the results of the typed text fails the run.

#include "model/catalog/rule_component_catalog.h"
#include "platform/linux/system_clock.h"
#include "platform/sim/simulated_platform.h"
#include "shared/system_permissions.h"
#include "ui/component_picker/rule_collapsible_sticky_group_list.h"
#include "ui/component_picker/rule_node_block_picker_pane.h"
#include "widgets/controls/rule_application_icon.h"
#include "widgets/controls/text_field.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>

namespace mivo {
namespace {

using namespace std::chrono_literals;

/// What a shown list must hold after a keystroke: the groups and, in each, the component keys.
using Results = QList<std::pair<QString, QStringList>>;

Results resultsOf(const QList<RuleComponentPickerGroup>& groups) {
    Results results;
    for (const RuleComponentPickerGroup& group : groups) {
        QStringList keys;
        for (const RuleComponentDefinition& definition : group.definitions) {
            keys.append(definition.key.rawValue());
        }
        results.append({group.id, keys});
    }
    return results;
}

/// The application's picker services over a simulated desktop whose clock is the real one.
struct Application {
    Application() {
        desktop.platform.clock = &clock;
        permissions = std::make_unique<SystemPermissions>(desktop.platform);
        catalog = std::make_unique<RuleComponentCatalog>(RuleComponentCatalog::forPlatform(desktop.platform));
        icons = std::make_unique<ApplicationIconCache>(desktop.workspace);
        RuleSystemPermissionCache& cache = permissions->cache();
        SystemPermissions& access = *permissions;
        services.clock = &clock;
        services.catalog = catalog.get();
        services.supportLink =
            SupportEmailLink{QUrl(QStringLiteral("mailto:support@example.org")), [](const QUrl&) {
                             }};
        services.permissions = RuleSystemPermissionServices{
            unsatisfiedPermissionStateReader(cache),
            [&access](RuleSystemPermissionRequirement requirement) { access.performResolution(requirement); },
            desktop.platform.notifications,
        };
        services.workspace = desktop.platform.workspace;
        services.icons = icons.get();
        services.settings = desktop.platform.settings;
    }

    SystemClock clock;
    SimulatedPlatform desktop;
    std::unique_ptr<SystemPermissions> permissions;
    std::unique_ptr<RuleComponentCatalog> catalog;
    std::unique_ptr<ApplicationIconCache> icons;
    RulePickerPaneServices services;
};

/// Ends `loop` at the first paint of the results view that shows `expected`.
class RepaintWatch final : public QObject {
public:
    RepaintWatch(RuleNodeBlockPickerPane& pane, QEventLoop& loop)
        : m_pane(pane)
        , m_loop(loop) {
        pane.list()->viewport()->installEventFilter(this);
    }
    ~RepaintWatch() override { m_pane.list()->viewport()->removeEventFilter(this); }

    void expect(const Results& expected) {
        m_expected = &expected;
        m_done = false;
    }
    bool done() const { return m_done; }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !m_done && m_expected && shows(*m_expected)) {
            m_done = true;
            // The loop ends once this paint, children included, is over.
            m_loop.quit();
        }
        return false;
    }

    bool shows(const Results& expected) const {
        if (resultsOf(m_pane.definitionGroups()) != expected) {
            return false;
        }
        QStringList ids;
        for (const auto& group : expected) {
            ids.append(group.first);
        }
        RuleCollapsibleStickyGroupList& list = *m_pane.list();
        if (list.groupIDs() != ids || list.scrollOffset() != 0) {
            return false;
        }
        // What shows at the top is the first result, built.
        return expected.isEmpty() || expected.first().second.isEmpty() ||
               list.rowWidget(expected.first().second.first()) != nullptr;
    }

private:
    RuleNodeBlockPickerPane& m_pane;
    QEventLoop& m_loop;
    const Results* m_expected = nullptr;
    bool m_done = false;
};

void sendKey(QWidget& target, int key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(&target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(&target, &release);
}

void reportPercentiles(benchmark::State& state, std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    state.counters["median_ms"] = samples[samples.size() / 2];
    state.counters["p99_ms"] = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
    state.counters["max_ms"] = samples.back();
}

void BM_KeystrokeToRepaintedList(benchmark::State& state) {
    const RuleNodeKind kind = state.range(0) == 0 ? RuleNodeKind::trigger : RuleNodeKind::action;
    // Words whose every letter, typed or erased, changes what the list shows.
    const QString word = kind == RuleNodeKind::trigger ? QStringLiteral("keys") : QStringLiteral("clip");
    Application application;

    // The cycle: the text after each key, and what the list shows for it.
    struct Step {
        int key;
        QString text;
        QString typed;
        Results expected;
    };
    std::vector<Step> cycle;
    for (qsizetype length = 1; length <= word.size(); ++length) {
        const QChar letter = word[length - 1];
        cycle.push_back({Qt::Key_A + (letter.unicode() - u'a'), QString(letter), word.left(length), {}});
    }
    for (qsizetype length = word.size() - 1; length >= 0; --length) {
        cycle.push_back({Qt::Key_Backspace, QString(), QString(), {}});
        cycle.back().typed = word.left(length);
    }
    for (Step& step : cycle) {
        step.expected =
            resultsOf(RuleNodeBlockPickerPane::makeDefinitionGroups(*application.catalog, kind, step.typed));
    }
    for (size_t index = 0; index < cycle.size(); ++index) {
        if (cycle[index].expected == cycle[(index + 1) % cycle.size()].expected) {
            state.SkipWithError("a key of the cycle leaves the results as they were");
            return;
        }
    }

    QWidget window;
    window.resize(290, 900);
    auto* pane = new RuleNodeBlockPickerPane(application.services,
                                             RuleNodeBlockPickerTarget{kind, std::nullopt}, {}, &window);
    pane->setGeometry(window.rect());
    window.show();
    pane->setPaneVisible(true);
    QLineEdit& field = *pane->searchField()->lineEdit();
    {
        // Let the first showing settle: the focus moves to the field, icons and permission notes
        // arrive.
        QEventLoop settle;
        QTimer::singleShot(500ms, &settle, &QEventLoop::quit);
        settle.exec();
    }

    QEventLoop loop;
    RepaintWatch watch(*pane, loop);
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    std::vector<double> samples;
    size_t next = 0;
    for (auto _ : state) {
        const Step& step = cycle[next];
        next = (next + 1) % cycle.size();
        watch.expect(step.expected);
        QElapsedTimer timer;
        timer.start();
        sendKey(field, step.key, step.text);
        deadline.start(5s);
        loop.exec();
        samples.push_back(double(timer.nsecsElapsed()) / 1e6);
        deadline.stop();
        if (!watch.done() || field.text() != step.typed) {
            state.SkipWithError("the list did not show the results of the typed text");
            return;
        }
    }
    reportPercentiles(state, std::move(samples));
    qsizetype shown = 0;
    for (const Step& step : cycle) {
        for (const auto& group : step.expected) {
            shown += group.second.size();
        }
    }
    state.counters["results_per_key"] = double(shown) / double(cycle.size());
}
BENCHMARK(BM_KeystrokeToRepaintedList)->Arg(0)->Arg(1)->Iterations(120)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace mivo
