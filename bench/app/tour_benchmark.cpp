// The first steps a new user takes in the main window, as the application composes it (the
// simulated desktop, the real clock, the window on the display it is given: run under xvfb-run
// with openbox, or offscreen), each timed from the user's input to the end of the window's first
// frame that shows the answer. The frame is the window's update request: painting and flushing
// happen inside it (Qt posts it to the top-level widget).
//
// BM_TourAddRule: a click on the sidebar's "Add Rule" until the editor shows the new rule.
// BM_TourOpenDrawer: a click on the new rule's trigger card until the node editor drawer is open
//   (its first frame; the slide goes on after it). Escape closes it between iterations.
//
// BM_TourToggleEnabled: with 10,001 rules in the rules file, the editor's Enabled switch flipped
//   on the selected rule (renames:1, the rule renamed as its title field commits a new title);
//   every main-thread span (the input, then each event the loop dispatches) is timed until the
//   save has written the file (1.5 s at least), past the edit fan-out. Reports the longest span
//   (`longest_ms`) and the sum of the spans over 1 ms (`busy_ms`) of the edits, beside the
//   longest span of the same loop left idle as long in the same run (`idle_longest_ms`). An
//   edit whose rule, sidebar row or save never shows the new state fails the run.
//
// BM_TourTypeTitle: with 10,001 rules (or the 2 of the control) in the rules file, a new title
//   typed into the selected rule's title field key by key, one key every 120 ms, as a person
//   types. Each key's main-thread cost is every span the loop dispatched from the key's press to
//   the next key added up (the key, the live rename, the edit fan-out, the frame). Reports the
//   median and the slowest key (`key_ms`, `slowest_key_ms`), the longest span while typing
//   (`longest_ms`), and the longest span of the 3 s after the last key, when the save is made
//   (`after_longest_ms`). A title that the rule, its sidebar row or the saved file never shows
//   fails the run.
//
// Reported in milliseconds: the median and the slowest step. A step whose answer never shows
// fails the run.

#include "app/application.h"
#include "app/main_window.h"
#include "rule_documents.h"
#include "store/rule_store.h"
#include "ui/canvas/rule_flow_canvas.h"
#include "ui/canvas/rule_flow_node_button.h"
#include "ui/editor/automation_editor_drawer.h"
#include "ui/editor/automation_editor_header.h"
#include "ui/editor/automation_editor_view.h"
#include "ui/editor/flow/rule_flow_editor_canvas.h"
#include "ui/editor/flow/rule_flow_editor_view.h"
#include "ui/editor/rule_title_field.h"
#include "ui/sidebar/automations_sidebar_model.h"
#include "ui/sidebar/sidebar_header_footer.h"
#include "ui/workspace/main_window_view.h"
#include "ui/workspace/workspace_model.h"
#include "ui/workspace/workspace_view.h"
#include "widgets/controls/automation_buttons.h"
#include "widgets/controls/text_field.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>

namespace mivo {
namespace {

using namespace std::chrono_literals;

/// Times every event the application dispatches from its loop (the outermost `notify`), for
/// the longest span the main thread was busy.
class SpanTimingApplication final : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        if (m_depth > 0) {
            return QApplication::notify(receiver, event);
        }
        ++m_depth;
        QElapsedTimer timer;
        timer.start();
        const bool handled = QApplication::notify(receiver, event);
        --m_depth;
        note(double(timer.nsecsElapsed()) / 1e6);
        return handled;
    }

    void note(double milliseconds) {
        longest = std::max(longest, milliseconds);
        total += milliseconds;
        if (milliseconds > 1) {
            busy += milliseconds;
        }
    }
    void reset() { longest = busy = total = 0; }

    double longest = 0;
    double busy = 0;
    /// Every span added up, short ones too.
    double total = 0;

private:
    int m_depth = 0;
};

/// Notes the end of each frame of a window: the update request, handled here in full.
class FrameWatch final : public QObject {
public:
    explicit FrameWatch(QWidget* window)
        : m_window(window) {
        window->installEventFilter(this);
    }
    ~FrameWatch() override { m_window->removeEventFilter(this); }

    /// Set before the input; run after each frame until it answers true.
    std::function<bool()> answered;
    bool done = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_window || event->type() != QEvent::UpdateRequest || m_inside) {
            return false;
        }
        m_inside = true;
        QCoreApplication::sendEvent(m_window, event);
        m_inside = false;
        if (answered && !done && answered()) {
            done = true;
        }
        return true;
    }

private:
    QWidget* m_window;
    bool m_inside = false;
};

/// Mivo's composition in a throwaway home, its main window shown.
struct ComposedMivo {
    explicit ComposedMivo(const QByteArray& rules = {}) {
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
            const QString folder = QDir(home.path()).filePath(QString::fromLatin1(name));
            QDir().mkpath(folder);
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            qputenv(name, folder.toUtf8());
        }
        if (!rules.isEmpty()) {
            const QDir data(qEnvironmentVariable("XDG_DATA_HOME"));
            data.mkpath(QStringLiteral("Mivo/Rules"));
            QFile file(data.filePath(QStringLiteral("Mivo/Rules/rules.json")));
            file.open(QIODevice::WriteOnly);
            file.write(rules);
        }
        application = std::make_unique<Application>(PlatformBackend::Simulated, QStringList{"mivo"});
        application->start();
        application->openMainWindow();
        settle(30s, [&] { return store().loadState() == RuleStore::LoadState::loaded; });
        exposed = QTest::qWaitForWindowExposed(application->mainWindow());
        settle(1s, [] { return false; });
    }

    WorkspaceModel& workspace() {
        auto* view = static_cast<MainWindowView*>(application->mainWindow()->centralWidget());
        return view->workspace()->model();
    }
    RuleStore& store() { return workspace().store(); }
    AutomationEditorView* editor() { return application->mainWindow()->findChild<AutomationEditorView*>(); }

    /// Runs the event loop until `condition` holds or `limit` has passed.
    static bool settle(std::chrono::milliseconds limit, const std::function<bool()>& condition) {
        QElapsedTimer timer;
        timer.start();
        while (!condition()) {
            if (timer.elapsed() > limit.count()) {
                return false;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }

    /// Times `input` to the end of the first frame after which `answer` holds; negative when it
    /// never does within 5 s.
    double timeToFrame(const std::function<void()>& input, std::function<bool()> answer) {
        FrameWatch watch(application->mainWindow());
        watch.answered = std::move(answer);
        QElapsedTimer timer;
        timer.start();
        input();
        if (!settle(5s, [&] { return watch.done; })) {
            return -1;
        }
        return double(timer.nsecsElapsed()) / 1e6;
    }

    QTemporaryDir home;
    std::unique_ptr<Application> application;
    bool exposed = false;
};

void report(benchmark::State& state, std::vector<double> samples) {
    if (samples.empty()) {
        return;
    }
    std::sort(samples.begin(), samples.end());
    state.counters["median_ms"] = samples[samples.size() / 2];
    state.counters["slowest_ms"] = samples.back();
}

void clickCentre(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center()); }

void BM_TourAddRule(benchmark::State& state) {
    ComposedMivo mivo;
    if (!mivo.exposed) {
        state.SkipWithError("the main window was never shown");
        return;
    }
    auto* header = mivo.application->mainWindow()->findChild<SidebarHeader*>();
    if (!header) {
        state.SkipWithError("no sidebar header");
        return;
    }
    std::vector<double> samples;
    for (auto _ : state) {
        const size_t before = mivo.store().rules().size();
        const double elapsed = mivo.timeToFrame(
            [&] { clickCentre(header->addRuleButton()); },
            [&] {
                if (mivo.store().rules().size() != before + 1) {
                    return false;
                }
                AutomationEditorView* editor = mivo.editor();
                const std::optional<QUuid> selected = mivo.store().selectedRuleID();
                return editor && editor->isVisible() && selected && editor->ruleID() == *selected;
            });
        if (elapsed < 0) {
            state.SkipWithError("the editor never showed the new rule");
            return;
        }
        state.SetIterationTime(elapsed / 1e3);
        samples.push_back(elapsed);
        ComposedMivo::settle(300ms, [] { return false; });
    }
    report(state, std::move(samples));
}
BENCHMARK(BM_TourAddRule)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_TourOpenDrawer(benchmark::State& state) {
    ComposedMivo mivo;
    if (!mivo.exposed) {
        state.SkipWithError("the main window was never shown");
        return;
    }
    mivo.workspace().selectRule(mivo.store().addRule());
    ComposedMivo::settle(1s, [] { return false; });
    AutomationEditorView* editor = mivo.editor();
    const std::optional<QUuid> ruleID = mivo.store().selectedRuleID();
    RuleFlowNodeButton* card =
        editor && ruleID
            ? editor->flowEditor().canvas().canvas().card(mivo.store().rule(*ruleID)->ruleData.id)
            : nullptr;
    if (!card || card->scene()->views().isEmpty()) {
        state.SkipWithError("no trigger card");
        return;
    }
    QGraphicsView* view = card->scene()->views().constFirst();
    std::vector<double> samples;
    for (auto _ : state) {
        const QPoint at = view->mapFromScene(card->sceneBoundingRect().center());
        const double elapsed = mivo.timeToFrame(
            [&] {
                QTest::mousePress(view->viewport(), Qt::LeftButton, {}, at);
                QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at);
            },
            [&] { return editor->drawer().isOpen() && editor->drawer().isVisible(); });
        if (elapsed < 0) {
            state.SkipWithError("the drawer never opened");
            return;
        }
        state.SetIterationTime(elapsed / 1e3);
        samples.push_back(elapsed);
        ComposedMivo::settle(600ms, [] { return false; });
        QTest::keyClick(editor, Qt::Key_Escape);
        if (!ComposedMivo::settle(2s, [&] { return !editor->drawer().isOpen(); })) {
            state.SkipWithError("Escape did not close the drawer");
            return;
        }
        ComposedMivo::settle(600ms, [] { return false; });
    }
    report(state, std::move(samples));
}
BENCHMARK(BM_TourOpenDrawer)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_TourToggleEnabled(benchmark::State& state) {
    constexpr int kRules = 10001;
    const bool renames = state.range(0) == 1;
    ComposedMivo mivo(bench::rulesFile(kRules, false));
    if (!mivo.exposed || mivo.store().rules().size() != size_t(kRules)) {
        state.SkipWithError("the main window never showed the rules");
        return;
    }
    auto* app = static_cast<SpanTimingApplication*>(QCoreApplication::instance());
    const QUuid ruleID = mivo.store().rules()[kRules / 2].id;
    mivo.workspace().selectRule(ruleID);
    ComposedMivo::settle(2s, [] { return false; });
    AutomationEditorView* editor = mivo.editor();
    if (!editor || editor->ruleID() != ruleID) {
        state.SkipWithError("the editor does not show the rule");
        return;
    }
    const QString rulesPath =
        qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Mivo/Rules/rules.json");
    std::vector<double> longest, busy, idle;
    int edits = 0;
    for (auto _ : state) {
        app->reset();
        ComposedMivo::settle(1500ms, [] { return false; });
        idle.push_back(app->longest);

        const bool enabled = !mivo.store().rule(ruleID)->isEnabled;
        const QString title = QStringLiteral("Renamed %1").arg(++edits);
        const QDateTime savedBefore = QFileInfo(rulesPath).lastModified();
        app->reset();
        QElapsedTimer input;
        input.start();
        if (renames) {
            // What the title field commits.
            mivo.store().renameRule(ruleID, title);
        } else {
            editor->header().setRuleEnabled(enabled);
        }
        app->note(double(input.nsecsElapsed()) / 1e6);
        // Past the fan-out and the debounced save's write (a 70 MB file on a busy disk may take
        // seconds), then a little more.
        ComposedMivo::settle(1500ms, [] { return false; });
        ComposedMivo::settle(10s, [&] { return QFileInfo(rulesPath).lastModified() != savedBefore; });
        ComposedMivo::settle(300ms, [] { return false; });
        longest.push_back(app->longest);
        busy.push_back(app->busy);
        state.SetIterationTime(app->longest / 1e3);

        const int row = mivo.workspace().sidebar().rowIndex(ruleID);
        const bool shown =
            row >= 0 &&
            (renames ? mivo.store().rule(ruleID)->title == title &&
                           mivo.workspace().sidebar().rows()[size_t(row)].title == title
                     : mivo.store().rule(ruleID)->isEnabled == enabled &&
                           mivo.workspace().sidebar().rows()[size_t(row)].isRuleEnabled == enabled);
        if (!shown) {
            state.SkipWithError("the rule or its sidebar row does not show the edit");
            return;
        }
        if (QFileInfo(rulesPath).lastModified() == savedBefore) {
            state.SkipWithError("the edit was never saved");
            return;
        }
    }
    std::sort(longest.begin(), longest.end());
    std::sort(busy.begin(), busy.end());
    std::sort(idle.begin(), idle.end());
    state.counters["longest_ms"] = longest[longest.size() / 2];
    state.counters["slowest_longest_ms"] = longest.back();
    state.counters["busy_ms"] = busy[busy.size() / 2];
    state.counters["idle_longest_ms"] = idle[idle.size() / 2];
}
// 0: the Enabled switch; 1: a new title, as the title field commits it.
BENCHMARK(BM_TourToggleEnabled)
    ->ArgName("renames")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(6)
    ->Unit(benchmark::kMillisecond);

void BM_TourTypeTitle(benchmark::State& state) {
    const int ruleCount = int(state.range(0));
    ComposedMivo mivo(bench::rulesFile(ruleCount, false));
    if (!mivo.exposed || mivo.store().rules().size() != size_t(ruleCount)) {
        state.SkipWithError("the main window never showed the rules");
        return;
    }
    auto* app = static_cast<SpanTimingApplication*>(QCoreApplication::instance());
    const QUuid ruleID = mivo.store().rules()[size_t(ruleCount / 2)].id;
    mivo.workspace().selectRule(ruleID);
    ComposedMivo::settle(2s, [] { return false; });
    AutomationEditorView* editor = mivo.editor();
    if (!editor || editor->ruleID() != ruleID) {
        state.SkipWithError("the editor does not show the rule");
        return;
    }
    RuleTitleField* field = editor->header().titleField();
    QLineEdit* line = field->textField()->lineEdit();
    const QString rulesPath =
        qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Mivo/Rules/rules.json");
    std::vector<double> keys, longest, after;
    int titles = 0;
    for (auto _ : state) {
        // Into the field and all of its text selected, as a click and Ctrl+A leave it.
        mivo.application->mainWindow()->activateWindow();
        clickCentre(line);
        ComposedMivo::settle(2s, [&] { return field->isFocused(); });
        if (!field->isFocused()) {
            state.SkipWithError("the title field never took the focus");
            return;
        }
        QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
        ComposedMivo::settle(1s, [] { return false; });

        const QString title = QStringLiteral("Typed title %1").arg(++titles);
        double iterationLongest = 0;
        for (const QChar character : title) {
            app->reset();
            QTest::keyClick(line, character.toLatin1());
            ComposedMivo::settle(120ms, [] { return false; });
            keys.push_back(app->total);
            iterationLongest = std::max(iterationLongest, app->longest);
        }
        longest.push_back(iterationLongest);
        state.SetIterationTime(iterationLongest / 1e3);

        const QDateTime savedBefore = QFileInfo(rulesPath).lastModified();
        app->reset();
        ComposedMivo::settle(3s, [] { return false; });
        ComposedMivo::settle(10s, [&] { return QFileInfo(rulesPath).lastModified() != savedBefore; });
        after.push_back(app->longest);

        const int row = mivo.workspace().sidebar().rowIndex(ruleID);
        if (line->text() != title || mivo.store().rule(ruleID)->title != title || row < 0 ||
            mivo.workspace().sidebar().rows()[size_t(row)].title != title) {
            state.SkipWithError("the rule or its sidebar row does not show the typed title");
            return;
        }
        QFile saved(rulesPath);
        if (!saved.open(QIODevice::ReadOnly) || !saved.readAll().contains(title.toUtf8())) {
            state.SkipWithError("the typed title was never saved");
            return;
        }
        // Out of the field again (Return commits), before the next title.
        QTest::keyClick(line, Qt::Key_Return);
        ComposedMivo::settle(1s, [] { return false; });
    }
    std::sort(keys.begin(), keys.end());
    std::sort(longest.begin(), longest.end());
    std::sort(after.begin(), after.end());
    state.counters["key_ms"] = keys[keys.size() / 2];
    state.counters["slowest_key_ms"] = keys.back();
    state.counters["longest_ms"] = longest.back();
    state.counters["after_longest_ms"] = after.back();
}
// The rule count: 10,001, and the 2 of the control.
BENCHMARK(BM_TourTypeTitle)
    ->ArgName("rules")
    ->Arg(10001)
    ->Arg(2)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace mivo

int main(int argc, char** argv) {
    mivo::SpanTimingApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
