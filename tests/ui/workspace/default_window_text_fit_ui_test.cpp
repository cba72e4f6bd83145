#include "model/catalog/trigger_keys.h"
#include "platform/sim/simulated_launch_at_login.h"
#include "platform/sim/simulated_updater.h"
#include "shared/analytics_tracker.h"
#include "shared/device_id_provider.h"
#include "shared/launch_at_login_manager.h"
#include "shared/recording_telemetry_clients.h"
#include "ui/component_picker/rule_condition_match_mode_switch.h"
#include "ui/component_picker/rule_picker_pane_services.h"
#include "ui/component_views/rule_component_view_services.h"
#include "ui/controls/rule_hotkey_recorder.h"
#include "ui/controls/rule_inline_boolean_toggle.h"
#include "ui/controls/rule_inline_popover_presenter.h"
#include "ui/controls/text/rule_script_editor_popover.h"
#include "ui/editor/automation_editor_header.h"
#include "ui/editor/automation_editor_state.h"
#include "ui/editor/automation_editor_view.h"
#include "ui/logs/execution_log_window_coordinator.h"
#include "ui/node_editor/rule_component_instance_list.h"
#include "ui/node_editor/rule_node_editor_standard_views.h"
#include "ui/settings/backup_fixtures.h"
#include "ui/settings/rule_backup_pop_up_button.h"
#include "ui/settings/rule_backup_settings_section.h"
#include "ui/settings/settings_screen_view.h"
#include "ui/settings/settings_sidebar_view.h"
#include "ui/settings/settings_text.h"
#include "ui/workspace/automation_empty_state_view.h"
#include "ui/workspace/main_window_view.h"
#include "ui/workspace/workspace_view.h"
#include "widgets/controls/thin_scroller.h"
#include "widgets/theme/system_font.h"
#include "widgets/theme/theme_manager.h"
#include "workspace_fixture.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace mivo {
namespace {

using namespace std::chrono_literals;
using test::uuid;

/// The main window's size when Mivo first opens it.
constexpr QSize kDefaultWindowSize{1100, 720};

const QUuid kRule = uuid(1);
const QUuid kTriggerNode = uuid(10);
const QUuid kConditionNode = uuid(20);
const QUuid kActionNode = uuid(30);

RuleComponentInstance instanceOf(const QString& key, int id) { return {uuid(id), RuleComponentKey(key), {}}; }

/// A rule that starts on wake, checks a condition and runs a shell script.
RuleFile scriptRule() {
    RuleNode action = test::action(30);
    action.instances = {instanceOf(QStringLiteral("action.run-shell-script"), 31)};
    RuleNode condition = test::condition(20, {action});
    RuleNode trigger = test::trigger(10, {condition});
    trigger.instances = {instanceOf(TriggerKeys::systemWake, 11)};
    AutomationRule rule = test::rule(1, trigger);
    rule.title = QStringLiteral("Morning");
    rule.metadata.rootOrder = 100;
    RuleFile file;
    file.rules = {rule};
    return file;
}

/// A rule that starts on a hotkey and shows a confirmation, which stops the flow when cancelled.
RuleFile confirmationRule() {
    RuleNode action = test::action(30);
    action.instances = {instanceOf(QStringLiteral("action.feedback.show-confirmation"), 31)};
    RuleNode trigger = test::trigger(10, {action});
    trigger.instances = {instanceOf(TriggerKeys::inputHotKeyPressed, 11)};
    AutomationRule rule = test::rule(1, trigger);
    rule.title = QStringLiteral("Morning");
    rule.metadata.rootOrder = 100;
    RuleFile file;
    file.rules = {rule};
    return file;
}

/// Where a text (or a control) is drawn in its widget, and how much of it shows.
struct Fit {
    std::string what;
    /// The text as drawn.
    QString shown;
    /// Where it is drawn, in the widget's coordinates.
    QRectF placed;
    /// The part of the widget on screen: what its parents and the window leave of it.
    QRectF visible;
};

/// A text of one line drawn with `alignment` in `area` of `widget`.
Fit lineFit(std::string what, const QWidget& widget, const QString& shown, const QFont& font, QRectF area,
            Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
    const QFontMetricsF metrics(font);
    const QSizeF size(metrics.horizontalAdvance(shown), metrics.height());
    const QRectF placed =
        QStyle::alignedRect(Qt::LeftToRight, alignment, size.toSize(), area.toAlignedRect());
    return {std::move(what), shown, placed, QRectF(widget.visibleRegion().boundingRect())};
}

/// A text wrapped at the width of `widget`, from its top.
Fit wrappedFit(std::string what, const QWidget& widget, const QString& shown, const QFont& font) {
    const QRectF lines = QFontMetricsF(font).boundingRect(
        QRectF(0, 0, widget.width(), 10'000), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, shown);
    return {std::move(what), shown, QRectF(0, 0, widget.width(), lines.height()),
            QRectF(widget.visibleRegion().boundingRect())};
}

/// The main window as Mivo opens it (a menu bar over the workspace) at its default size, with
/// the real rule editor, node drawer and settings, over one rule that ran once.
struct DefaultWindow : test::WorkspaceModelFixture {
    explicit DefaultWindow(RuleFile file = scriptRule())
        : WorkspaceModelFixture(std::move(file)) {
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));
        harness.sim.settings.setValue(QStringLiteral("appTheme"), QStringLiteral("light"));
        tracker.configure(false, QStringLiteral("1"), QStringLiteral("1"), ids);
        RuleBackupSnapshot current = test::currentRules();
        current.createdAt = QDateTime(QDate(2026, 12, 18), QTime(12, 45), QTimeZone::utc());
        backups.list = {current};
        logWindow.setOpenWindow([] {});

        root = new MainWindowView(harness.sim.settings, &themeManager, nullptr, harness.sim.hub);
        WorkspaceViewServices services;
        services.settingsScreen = [this] {
            return SettingsScreenServices{harness.sim.settings,
                                          launchAtLogin,
                                          [] {},
                                          backups,
                                          harness.sim.clock,
                                          logWindow,
                                          QStringLiteral("/tmp/Backups"),
                                          [](const QString&) {},
                                          test::backupCalendar(),
                                          harness.permissions.cache(),
                                          harness.sim.hub,
                                          [](RuleSystemPermissionRequirement) {},
                                          updater,
                                          QIcon(),
                                          AppLinks{},
                                          {}};
        };
        AutomationEditorView::Services editorServices{store(),
                                                      statusStore,
                                                      tracker,
                                                      harness.sim.clock,
                                                      harness.sim.settings,
                                                      harness.catalog,
                                                      logWindow,
                                                      [] {},
                                                      [](QUuid) -> QCoro::Task<void> {
                                                          co_return;
                                                      }};
        editorServices.nodeEditorViews = [this](RuleNodeEditorServices made) {
            RuleComponentViewServices views;
            views.catalog = &harness.catalog;
            views.clock = &harness.sim.clock;
            views.settings = &harness.sim.settings;
            views.workspace = &harness.sim.workspace;
            views.clipboard = &harness.sim.clipboard;
            views.inlineControls.clock = &harness.sim.clock;
            views.inlineControls.settings = &harness.sim.settings;
            views.inlineControls.keyboardGrab = &harness.sim.keyboardGrab;
            RulePickerPaneServices pickers;
            pickers.catalog = &harness.catalog;
            pickers.clock = &harness.sim.clock;
            pickers.settings = &harness.sim.settings;
            pickers.workspace = &harness.sim.workspace;
            return withStandardNodeEditorViews(std::move(made), views, pickers);
        };
        services.editor.make = [this, editorServices](const QUuid& ruleID, QWidget* parent) {
            editor = new AutomationEditorView(editorServices, ruleID, parent);
            return editor.data();
        };
        services.editor.showRule = [](QWidget* pane, const QUuid& ruleID) {
            static_cast<AutomationEditorView*>(pane)->setRuleID(ruleID);
        };
        view = new WorkspaceView(*model, std::move(services));
        root->setWorkspace(view);
        window.setCentralWidget(root);
        window.menuBar()->addMenu(QStringLiteral("Mivo"));
        window.resize(kDefaultWindowSize);
        window.show();
        settle();
    }
    ~DefaultWindow() {
        // The window's content reaches the workspace model, which the fixture destroys.
        delete window.takeCentralWidget();
        tracker.deliveryQueue().waitUntilIdle();
    }

    void settle() {
        for (int round = 0; round < 3; ++round) {
            view->finishTransitions();
            if (editor) {
                editor->drawer().slide().setCurrentTime(editor->drawer().slide().duration());
            }
            if (SettingsScreenView* settings = view->settingsScreen()) {
                settings->finishPageTransition();
            }
            test::runQueuedCalls();
        }
    }
    /// Selects the rule and reports one finished run of it.
    void showRuleAfterARun() {
        model->selectRule(kRule);
        const QDateTime started(QDate(2026, 12, 18), QTime(12, 44, 58), QTimeZone::utc());
        statusStore.storeCompletedExecution(
            RuleLoggerCompletedExecution{
                kRule,
                uuid(77),
                started,
                started.addSecs(2),
                RuleLoggerExecutionResult::finished(
                    RuleExecutionOutcome::succeeded({QStringLiteral("all_steps_completed"), {}}), 2000),
                {},
                RuleLoggerPersistenceStatus::complete},
            {});
        settle();
    }
    void openDrawer(const QUuid& nodeID) {
        editor->state().writeSelectionFromCanvas(nodeID);
        settle();
    }
    /// The instance list the drawer shows.
    RuleComponentInstanceList* shownList() const {
        for (RuleComponentInstanceList* list : editor->drawer().findChildren<RuleComponentInstanceList*>()) {
            if (list->isVisible()) {
                return list;
            }
        }
        return nullptr;
    }

    MemorySettings deviceSettings;
    DeviceIDProvider ids{deviceSettings, QStringLiteral("/nonexistent/machine-id")};
    std::shared_ptr<test::RecordedAnalytics> record = std::make_shared<test::RecordedAnalytics>();
    AnalyticsTracker tracker{std::make_unique<test::RecordingAnalyticsClient>(record), harness.sim.clock};
    SimulatedLaunchAtLogin launchService;
    LaunchAtLoginManager launchAtLogin{launchService, harness.sim.hub};
    test::FakeBackupSource backups;
    ExecutionLogWindowCoordinator logWindow{lifecycle};
    SimulatedUpdater updater;
    NotificationHub themeHub;
    ThemeManager themeManager{harness.sim.appearance, harness.sim.settings, themeHub};
    QMainWindow window;
    MainWindowView* root = nullptr;
    WorkspaceView* view = nullptr;
    QPointer<AutomationEditorView> editor;
};

TEST(DefaultWindowTextFit, EveryTextShowsWholeInItsFrame) {
    DefaultWindow f;
    std::vector<Fit> fits;

    f.store().setSelectedRuleID(std::nullopt);
    f.settle();
    QLabel* explanation = f.view->emptyState().explanationLabel();
    ASSERT_TRUE(explanation->isVisible());
    fits.push_back(
        wrappedFit("the empty state's sentence", *explanation, explanation->text(), explanation->font()));

    f.showRuleAfterARun();
    ASSERT_TRUE(f.editor);
    f.openDrawer(kTriggerNode);
    ASSERT_TRUE(f.editor->drawer().isOpen());
    RuleExecutionStatusButton* status = f.editor->header().statusButton();
    ASSERT_TRUE(status->isVisible());
    fits.push_back(lineFit("the header's run status with the drawer open", *status, status->displayedText(),
                           systemFont(12, QFont::Medium), status->textRect()));
    RuleComponentInstanceList* triggers = f.shownList();
    ASSERT_TRUE(triggers);
    ASSERT_EQ(triggers->tipText(), "This rule starts when any trigger matches.");
    fits.push_back(wrappedFit("the trigger drawer's tip", *triggers->tipLabel(), triggers->tipText(),
                              triggers->tipLabel()->font()));

    f.openDrawer(kConditionNode);
    RuleComponentInstanceList* conditions = f.shownList();
    ASSERT_TRUE(conditions && conditions->matchModeTip());
    RuleConditionMatchModeSwitch* modes = conditions->matchModeTip()->modeSwitch();
    const QRectF andHalf(2, 2, (modes->width() - 4) / 2.0, modes->height() - 4);
    fits.push_back(lineFit("the condition drawer's AND", *modes, QStringLiteral("AND"),
                           systemFont(11, QFont::Medium), andHalf, Qt::AlignCenter));
    fits.push_back(lineFit("the condition drawer's OR", *modes, QStringLiteral("OR"),
                           systemFont(11, QFont::Medium), andHalf.translated(andHalf.width(), 0),
                           Qt::AlignCenter));
    fits.push_back({"the whole AND/OR control", "", QRectF(modes->rect()),
                    QRectF(modes->visibleRegion().boundingRect())});

    f.model->setContentMode(MainContentMode::settings);
    f.advance(1s);
    f.settle();
    RuleBackupPopUpButton* backup = f.view->settingsScreen()->backupSection()->popUpButton();
    ASSERT_TRUE(backup->isVisible());
    // ICU may join the time and "PM" with a narrow no-break space.
    ASSERT_TRUE(backup->displayedTitle().startsWith(u"Dec 18, 2026, 12:45"))
        << backup->displayedTitle().toStdString();
    fits.push_back(lineFit("the backup choice", *backup, backup->displayedTitle(), backup->font(),
                           backup->titleRect(), Qt::AlignLeading | Qt::AlignVCenter));

    for (const Fit& fit : fits) {
        SCOPED_TRACE(fit.what);
        EXPECT_FALSE(fit.shown.contains(u'…')) << "cut short: " << fit.shown.toStdString();
        // Half a point of rounding either way.
        const QRectF room = fit.visible.adjusted(-0.5, -0.5, 0.5, 0.5);
        EXPECT_TRUE(room.contains(fit.placed))
            << "drawn in (" << fit.placed.x() << ", " << fit.placed.y() << ", " << fit.placed.width() << " × "
            << fit.placed.height() << "), shown in (" << fit.visible.x() << ", " << fit.visible.y() << ", "
            << fit.visible.width() << " × " << fit.visible.height() << ")";
    }
}

TEST(DefaultWindowTextFit, SettingsScrollWithTheThinKnobAndKeepTheirTitleOffTheMenuBar) {
    DefaultWindow f;
    f.model->setContentMode(MainContentMode::settings);
    f.settle();
    SettingsScreenView* settings = f.view->settingsScreen();
    ASSERT_TRUE(settings && settings->isVisible());
    EXPECT_FALSE(settings->scrollArea()->verticalScrollBar()->isVisible()) << "a plain scroll bar shows";
    EXPECT_TRUE(settings->scrollArea()->findChild<ThinScrollerKnob*>());

    SettingsText* title = f.view->settingsSidebar()->title();
    const int menuBarBottom = f.window.menuBar()->geometry().bottom() + 1;
    EXPECT_GE(title->mapTo(&f.window, QPoint(0, 0)).y() - menuBarBottom,
              SettingsSidebarView::kTitleTopPadding);
}

TEST(DefaultWindowTextFit, TheDrawersChipsSayAllTheyHaveToSay) {
    DefaultWindow f(confirmationRule());
    const auto shown = [&]<typename Control>(Control*) -> Control* {
        for (Control* control : f.editor->drawer().findChildren<Control*>()) {
            if (control->isVisible()) {
                return control;
            }
        }
        return nullptr;
    };
    // Whether all of the label's text shows: none of it cut, its lines (wrapped at its width)
    // within its height, and all of the label on screen.
    const auto whole = [](const RuleInlineTextLabel& label, const QString& text) {
        const QRect lines = QFontMetrics(label.font())
                                .boundingRect(QRect(0, 0, label.width(), 10'000), Qt::TextWordWrap, text);
        return label.shownText() == text && lines.height() <= label.height() &&
               label.visibleRegion().boundingRect() == label.rect();
    };
    f.showRuleAfterARun();

    f.openDrawer(kActionNode);
    RuleInlineBooleanToggle* checkbox = shown(static_cast<RuleInlineBooleanToggle*>(nullptr));
    ASSERT_TRUE(checkbox);
    const QString stops = QStringLiteral("Stop this flow when cancelled");
    ASSERT_EQ(checkbox->titleLabel()->text(), stops);
    const auto describe = [](const RuleInlineTextLabel& label) {
        const QRect visible = label.visibleRegion().boundingRect();
        return label.shownText().toStdString() + " in " + std::to_string(label.width()) + "x" +
               std::to_string(label.height()) + ", shown " + std::to_string(visible.width()) + "x" +
               std::to_string(visible.height());
    };
    EXPECT_TRUE(whole(*checkbox->titleLabel(), stops)) << describe(*checkbox->titleLabel());

    f.openDrawer(kTriggerNode);
    RuleInlineHotkeyRecorder* recorder = shown(static_cast<RuleInlineHotkeyRecorder*>(nullptr));
    ASSERT_TRUE(recorder);
    recorder->recorder().setRecording(true);
    ASSERT_TRUE(recorder->isRecording());
    // Shift+F7 as X delivers it: the keysym and the state before the key.
    const auto key = [recorder](bool press, quint32 keysym, quint16 state) {
        QKeyEvent event(press ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier,
                        quint32{0}, keysym, quint32{state});
        QApplication::sendEvent(recorder, &event);
    };
    key(true, 0xffe1, 0);
    key(true, 0xffc4, 0x01);
    key(false, 0xffc4, 0x01);
    key(false, 0xffe1, 0x01);
    // The taller chip's height goes up the drawer one layout request at a time.
    for (int round = 0; round < 6; ++round) {
        f.settle();
    }
    const QString why = QStringLiteral("Shift+F7 needs Ctrl, Alt or Super");
    ASSERT_EQ(recorder->labelText(), why);
    const auto* label = recorder->findChild<RuleInlineTextLabel*>();
    ASSERT_TRUE(label);
    EXPECT_TRUE(whole(*label, why)) << describe(*label);
    recorder->recorder().setRecording(false);
}

TEST(DefaultWindowTextFit, TheScriptPopoverStaysInsideTheWindow) {
    DefaultWindow f;
    f.showRuleAfterARun();
    f.openDrawer(kActionNode);
    auto* script = f.editor->drawer().findChild<RuleAppleScriptInlineEditor*>();
    ASSERT_TRUE(script);
    // The window's trailing edge 200 points inside the screen's: the screen would take a
    // popover that runs past the window.
    const QRect screen = f.window.screen()->availableGeometry();
    f.window.move(screen.right() + 1 - 200 - f.window.width(), screen.top());
    f.settle();
    script->popover().setPresented(true);
    f.settle();
    QWidget* popover = script->popover().popover();
    ASSERT_TRUE(popover && popover->isVisible());
    const QRect inside(f.window.mapToGlobal(QPoint(0, 0)), f.window.size());
    EXPECT_TRUE(inside.contains(popover->frameGeometry()))
        << "popover " << popover->frameGeometry().x() << ".." << popover->frameGeometry().right()
        << ", window " << inside.x() << ".." << inside.right();
    script->popover().setPresented(false);
}

} // namespace
} // namespace mivo
