// A keystroke in the node editor's trigger or action picker, the way the user's key takes it:
// the application's catalogue and picker services composed as the application composes them
// (simulated desktop, real clock, so every timer on the path runs for real), the pane shown at
// the drawer's size, a key press and release sent to the search field, and the event loop run
// until the results view has painted the filtered list.
//
// BM_KeystrokeToRepaintedList/<kind>: kind 0 triggers, 1 actions. Each iteration is one key of
// a cycle that types a word letter by letter and erases it again (every key changes the
// results). The pane waits for a pause in the typing before it searches; the clock it is given
// notes when that wait ends (the timer whose callback runs the catalogue search), so each key
// splits into the work the user waits on, the key's own handling plus the refresh from the end
// of the pause to the repainted list, and the pause itself. Reports in milliseconds the work's
// median, 99th percentile and slowest key, the slowest key of the first cycle ("first_cycle_max":
// rows that show for the first time are built unless the list built them ahead, later cycles
// may find them kept), the median of each key of the cycle ("work <text>", "<" marking an
// erasing key), the median pause and the median of the whole key to repaint; and the cards the
// idle list built ahead before the first key ("built_ahead"; "ahead_pending" still to build).
// An iteration whose list did not end up showing the results of the typed text, or that ran no
// catalogue search, fails the run.
//
// BM_FirstKeyAfterOpening/<kind>: the first key as a hand types it into a picker that just
// opened: each iteration opens a new pane (as the node editor does for each picker it shows),
// waits 0.12 s and types the word's first letter, then, turn about, does the same in a new pane
// that first settled for 0.5 s (the reference, whose idle list had time to build its cards
// ahead). Reports the work beyond the pause, as above, of both: median, 99th percentile and
// slowest key, and the cards built ahead when each first key came.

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
#include <map>
#include <memory>
#include <optional>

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

/// The real clock, telling when each timer's callback runs: `firing` just before it, `fired`
/// just after.
class FiringWatchClock final : public Clock {
public:
    std::function<void()> firing;
    std::function<void()> fired;

    QDateTime now() const override { return m_clock.now(); }
    Duration continuousNow() const override { return m_clock.continuousNow(); }
    QTimeZone timeZone() const override { return m_clock.timeZone(); }

protected:
    quint64 schedule(Duration deadline, Duration interval, std::function<void()> callback) override {
        // Timers that ended are dropped here rather than from their own callback.
        std::erase_if(m_timers, [](const auto& timer) { return !timer.second.isActive(); });
        const quint64 id = ++m_lastID;
        const bool repeating = interval > Duration::zero();
        const Duration delay = repeating ? interval : deadline - m_clock.continuousNow();
        m_timers.emplace(id, m_clock.startTimer(
                                 delay,
                                 [this, callback = std::move(callback)] {
                                     if (firing) {
                                         firing();
                                     }
                                     callback();
                                     if (fired) {
                                         fired();
                                     }
                                 },
                                 repeating));
        return id;
    }
    void cancel(quint64 id) override {
        const auto timer = m_timers.find(id);
        if (timer != m_timers.end()) {
            timer->second.stop();
        }
    }
    bool isScheduled(quint64 id) const override {
        const auto timer = m_timers.find(id);
        return timer != m_timers.end() && timer->second.isActive();
    }

private:
    SystemClock m_clock;
    std::map<quint64, ClockTimer> m_timers;
    quint64 m_lastID = 0;
};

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

    FiringWatchClock clock;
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

double median(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

void reportPercentiles(benchmark::State& state, std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    state.counters["median_ms"] = samples[samples.size() / 2];
    state.counters["p99_ms"] = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
    state.counters["max_ms"] = samples.back();
}

/// The search that a key in the picker ends with: `pauseEnd` is set, in ns of `timer`, when the
/// timer whose callback ran a catalogue search fired.
class PauseWatch {
public:
    PauseWatch(FiringWatchClock& clock, const RuleNodeBlockPickerPane& pane, const QElapsedTimer& timer)
        : m_clock(clock) {
        clock.firing = [this, &pane, &timer] {
            m_firingAt = timer.nsecsElapsed();
            m_searchesBeforeFiring = pane.catalogSearchCount();
        };
        clock.fired = [this, &pane] {
            if (pane.catalogSearchCount() != m_searchesBeforeFiring && pauseEnd < 0) {
                pauseEnd = m_firingAt;
            }
        };
    }
    ~PauseWatch() {
        m_clock.firing = nullptr;
        m_clock.fired = nullptr;
    }
    PauseWatch(const PauseWatch&) = delete;
    PauseWatch& operator=(const PauseWatch&) = delete;

    qint64 pauseEnd = -1;

private:
    FiringWatchClock& m_clock;
    qint64 m_firingAt = 0;
    int m_searchesBeforeFiring = 0;
};

/// One key's times in ms: the work the user waits on (the key's own handling and the refresh
/// from the end of the pause to the repainted list), the pause, and the key to the repaint.
struct KeyTimes {
    double work = 0;
    double pause = 0;
    double total = 0;
};

/// Sends the key to the pane's field and runs the loop until the list shows `expected`; none
/// (the benchmark skipped with the reason) when it did not, or when the key did not run one
/// catalogue search after the pause.
std::optional<KeyTimes> timeKey(benchmark::State& state, FiringWatchClock& clock,
                                RuleNodeBlockPickerPane& pane, int key, const QString& text,
                                const QString& typed, const Results& expected) {
    QLineEdit& field = *pane.searchField()->lineEdit();
    QEventLoop loop;
    RepaintWatch watch(pane, loop);
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    PauseWatch pause(clock, pane, timer);
    watch.expect(expected);
    const int searchesBefore = pane.catalogSearchCount();
    timer.start();
    sendKey(field, key, text);
    const qint64 handled = timer.nsecsElapsed();
    deadline.start(5s);
    loop.exec();
    const qint64 painted = timer.nsecsElapsed();
    if (!watch.done() || field.text() != typed) {
        state.SkipWithError("the list did not show the results of the typed text");
        return std::nullopt;
    }
    if (pane.catalogSearchCount() != searchesBefore + 1 || pause.pauseEnd < handled) {
        state.SkipWithError("the key did not run one catalogue search after the pause");
        return std::nullopt;
    }
    return KeyTimes{double(handled + (painted - pause.pauseEnd)) / 1e6,
                    double(pause.pauseEnd - handled) / 1e6, double(painted) / 1e6};
}

void runLoopFor(std::chrono::milliseconds duration) {
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

void BM_FirstKeyAfterOpening(benchmark::State& state) {
    const RuleNodeKind kind = state.range(0) == 0 ? RuleNodeKind::trigger : RuleNodeKind::action;
    const QString letter = kind == RuleNodeKind::trigger ? QStringLiteral("k") : QStringLiteral("c");
    const int key = Qt::Key_A + (letter[0].unicode() - u'a');
    Application application;
    const Results expected =
        resultsOf(RuleNodeBlockPickerPane::makeDefinitionGroups(*application.catalog, kind, letter));
    if (expected ==
        resultsOf(RuleNodeBlockPickerPane::makeDefinitionGroups(*application.catalog, kind, {}))) {
        state.SkipWithError("the first letter leaves the results as they were");
        return;
    }
    QWidget window;
    window.resize(290, 900);
    window.show();
    struct Series {
        std::chrono::milliseconds wait;
        std::vector<double> work;
        std::vector<double> builtAhead;
    };
    Series opened{120ms, {}, {}};
    Series settled{500ms, {}, {}};
    for (auto _ : state) {
        for (Series* series : {&opened, &settled}) {
            // A new pane, as the node editor makes for each picker it shows.
            const std::unique_ptr<RuleNodeBlockPickerPane> pane = std::make_unique<RuleNodeBlockPickerPane>(
                application.services, RuleNodeBlockPickerTarget{kind, std::nullopt},
                RuleNodeBlockPickerPane::Callbacks{}, &window);
            pane->setGeometry(window.rect());
            pane->show();
            pane->setPaneVisible(true);
            runLoopFor(series->wait);
            series->builtAhead.push_back(pane->list()->preparedWidgetCount());
            const std::optional<KeyTimes> times =
                timeKey(state, application.clock, *pane, key, letter, letter, expected);
            if (!times) {
                return;
            }
            series->work.push_back(times->work);
        }
    }
    state.counters["built_ahead"] = median(opened.builtAhead);
    state.counters["settled_built_ahead"] = median(settled.builtAhead);
    reportPercentiles(state, opened.work);
    std::sort(settled.work.begin(), settled.work.end());
    state.counters["settled_median_ms"] = settled.work[settled.work.size() / 2];
    state.counters["settled_p99_ms"] =
        settled.work[std::min(settled.work.size() - 1, settled.work.size() * 99 / 100)];
    state.counters["settled_max_ms"] = settled.work.back();
}
BENCHMARK(BM_FirstKeyAfterOpening)->Arg(0)->Arg(1)->Iterations(100)->Unit(benchmark::kMillisecond);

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
    {
        // Let the first showing settle: the focus moves to the field, icons and permission notes
        // arrive.
        QEventLoop settle;
        QTimer::singleShot(500ms, &settle, &QEventLoop::quit);
        settle.exec();
    }

    // What the idle list built ahead before the first key.
    state.counters["built_ahead"] = pane->list()->preparedWidgetCount();
    state.counters["ahead_pending"] = pane->list()->pendingPreparationCount();
    std::vector<double> work;
    std::vector<double> pauses;
    std::vector<double> totals;
    std::vector<std::vector<double>> workByStep(cycle.size());
    size_t next = 0;
    for (auto _ : state) {
        const size_t index = next;
        const Step& step = cycle[index];
        next = (next + 1) % cycle.size();
        const std::optional<KeyTimes> times =
            timeKey(state, application.clock, *pane, step.key, step.text, step.typed, step.expected);
        if (!times) {
            return;
        }
        work.push_back(times->work);
        workByStep[index].push_back(times->work);
        pauses.push_back(times->pause);
        totals.push_back(times->total);
    }
    if (work.size() >= cycle.size()) {
        state.counters["first_cycle_max_ms"] =
            *std::max_element(work.begin(), work.begin() + qsizetype(cycle.size()));
    }
    reportPercentiles(state, std::move(work));
    for (size_t index = 0; index < cycle.size(); ++index) {
        if (workByStep[index].empty()) {
            continue;
        }
        const Step& step = cycle[index];
        const QString name = QStringLiteral("work %1%2")
                                 .arg(step.key == Qt::Key_Backspace ? QStringLiteral("<") : QString(),
                                      step.typed.isEmpty() ? QStringLiteral("(all)") : step.typed);
        state.counters[name.toStdString()] = median(workByStep[index]);
    }
    state.counters["pause_ms"] = median(pauses);
    state.counters["key_to_paint_ms"] = median(totals);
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
