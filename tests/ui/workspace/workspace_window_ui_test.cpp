#include "platform/sim/simulated_launch_at_login.h"
#include "platform/sim/simulated_updater.h"
#include "shared/analytics_tracker.h"
#include "shared/app_notification_names.h"
#include "shared/launch_at_login_manager.h"
#include "shared/recording_telemetry_clients.h"
#include "ui/editor/automation_editor_drawer.h"
#include "ui/editor/automation_editor_header.h"
#include "ui/editor/automation_editor_view.h"
#include "ui/editor/flow/rule_flow_editor_view.h"
#include "ui/logs/execution_log_window_coordinator.h"
#include "ui/settings/backup_fixtures.h"
#include "ui/settings/settings_screen_view.h"
#include "ui/settings/settings_sidebar_view.h"
#include "ui/sidebar/automations_sidebar.h"
#include "ui/sidebar/automations_sidebar_list_view.h"
#include "ui/sidebar/sidebar_row_painter.h"
#include "ui/workspace/automation_empty_state_view.h"
#include "ui/workspace/main_window_view.h"
#include "ui/workspace/workspace_view.h"
#include "widgets/controls/app_toast_view.h"
#include "widgets/controls/automation_link_button.h"
#include "widgets/controls/instant_tooltip.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/theme/app_theme_root.h"
#include "widgets/theme/theme_manager.h"
#include "widgets/widget_screenshots.h"
#include "workspace_fixture.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QMainWindow>
#include <QStackedLayout>
#include <QTest>
#include <QToolTip>
#include <QWindow>
#include <gtest/gtest.h>

namespace mivo {
namespace {

using namespace std::chrono_literals;
using test::placedRule;
using test::uuid;

/// Two groups and four rules: "Morning" selected, "Backup" incomplete.
RuleFile fourRules() {
    RuleFile file;
    file.rules = {placedRule(1, QStringLiteral("Morning"), std::nullopt, 100),
                  placedRule(2, QStringLiteral("Backup"), std::nullopt, 200),
                  placedRule(11, QStringLiteral("Focus music"), 10, 100),
                  placedRule(21, QStringLiteral("Low battery"), 20, 100)};
    // No action under its trigger: incomplete.
    file.rules[1].ruleData.children.clear();
    RuleGroup work = test::group(10, 300);
    work.title = QStringLiteral("Work");
    RuleGroup home = test::group(20, 400);
    home.title = QStringLiteral("Home");
    file.groups = {work, home};
    return file;
}

/// The editor pane of the window: a stand-in that counts how often it was made, or the real
/// editor with its stand-in drawer.
enum class EditorPane { standIn, real };

/// The main window's content as the app builds it, over a loaded store: the workspace made on
/// its own and then put into the window's root, which stands alone or (`inFrame`) as the
/// central widget of a main window.
struct WindowFixture : test::WorkspaceModelFixture {
    explicit WindowFixture(RuleFile file = fourRules(), const QString& theme = QStringLiteral("light"),
                           QSize size = {1000, 680}, EditorPane editor = EditorPane::standIn,
                           bool inFrame = false)
        : WorkspaceModelFixture(std::move(file)) {
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));
        harness.sim.settings.setValue(QStringLiteral("appTheme"), theme);
        backups.list = {test::currentRules()};
        logWindow.setOpenWindow([] {});
        root =
            std::make_unique<MainWindowView>(harness.sim.settings, &themeManager, nullptr, harness.sim.hub);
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
                                          QIcon(QStringLiteral(":/icons/app.mivo.Mivo.svg")),
                                          AppLinks{},
                                          {}};
        };
        services.editor.make = [this, editor](const QUuid& ruleID, QWidget* parent) -> QWidget* {
            ++editorsMade;
            if (editor == EditorPane::real) {
                return new AutomationEditorView(
                    AutomationEditorView::Services{store(), statusStore, tracker, harness.sim.clock,
                                                   harness.sim.settings, harness.catalog, logWindow, [] {},
                                                   [](QUuid) -> QCoro::Task<void> { co_return; },
                                                   [](AutomationEditorDrawerBindings bindings, QWidget*) {
                                                       return new AutomationEditorPlainDrawer(bindings);
                                                   }},
                    ruleID, parent);
            }
            auto* pane = new QWidget(parent);
            pane->setObjectName(uuidText(ruleID));
            return pane;
        };
        view = new WorkspaceView(*model, std::move(services));
        root->setWorkspace(view);
        if (inFrame) {
            frame = std::make_unique<QMainWindow>();
            frame->setCentralWidget(root.get());
            frame->resize(size);
            frame->show();
        } else {
            root->resize(size);
            root->show();
        }
        settle();
    }
    ~WindowFixture() {
        if (frame) {
            root.release();
            frame.reset();
        }
        root.reset();
    }

    void settle() {
        view->finishTransitions();
        view->sidebar().list().finishAnimation();
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
        }
    }
    QWidget* shownLayer() {
        return static_cast<QStackedLayout*>(view->detailColumn()->layout())->currentWidget();
    }
    QWidget* rulesContent() {
        return static_cast<QStackedLayout*>(view->rulesLayer()->layout())->currentWidget();
    }
    /// The widget a click in the middle of the detail column reaches.
    QWidget* clickTarget() {
        QWidget* detail = view->detailColumn();
        return detail->childAt(detail->rect().center());
    }

    SimulatedLaunchAtLogin launchService;
    LaunchAtLoginManager launchAtLogin{launchService, harness.sim.hub};
    test::FakeBackupSource backups;
    ExecutionLogWindowCoordinator logWindow{lifecycle};
    SimulatedUpdater updater;
    NotificationHub themeHub;
    ThemeManager themeManager{harness.sim.appearance, harness.sim.settings, themeHub};
    AnalyticsTracker tracker{
        std::make_unique<test::RecordingAnalyticsClient>(std::make_shared<test::RecordedAnalytics>()),
        harness.sim.clock};
    std::unique_ptr<QMainWindow> frame;
    std::unique_ptr<MainWindowView> root;
    WorkspaceView* view = nullptr;
    int editorsMade = 0;
};

TEST(WorkspaceWindowTest, TheSidebarColumnIsFixedAt205AndTheSelectedRuleShowsItsEditor) {
    WindowFixture f;
    f.model->selectRule(uuid(1));
    f.settle();
    EXPECT_EQ(f.view->sidebarColumn()->width(), 205);
    EXPECT_EQ(f.view->sidebar().width(), 205);
    EXPECT_EQ(f.shownLayer(), f.view->rulesLayer());
    ASSERT_TRUE(f.view->editorPane());
    EXPECT_EQ(f.rulesContent(), f.view->editorPane());
    EXPECT_EQ(f.view->editorPane()->objectName(), uuidText(uuid(1)));

    // A selected id that no longer resolves shows the empty state.
    f.store().setSelectedRuleID(uuid(99));
    f.settle();
    EXPECT_EQ(f.rulesContent(), &f.view->emptyState());
}

TEST(WorkspaceWindowTest, SettingsCoverTheEditorWhichKeepsItsStateAndTooltipsStaySilent) {
    WindowFixture f;
    f.model->selectRule(uuid(1));
    f.settle();
    QWidget* editor = f.view->editorPane();
    EXPECT_FALSE(f.view->settingsScreen()) << "built 0.3 s after the first show";
    f.advance(100ms);
    f.view->sidebar().model().clickSettings();
    f.settle();
    ASSERT_TRUE(f.view->settingsScreen()) << "opened early: built at once";
    EXPECT_TRUE(f.view->settingsScreen()->isActive());
    EXPECT_EQ(f.shownLayer(), f.view->settingsLayer());
    EXPECT_TRUE(f.view->settingsLayer()->isAncestorOf(f.clickTarget()));
    EXPECT_TRUE(f.view->rulesLayer()->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_FALSE(UiEnvironment::of(editor).instantTooltipPresentationEnabled());
    EXPECT_TRUE(f.view->settingsSidebar()->isVisible());
    EXPECT_FALSE(f.view->sidebar().isVisible());
    EXPECT_FALSE(editor->graphicsEffect()) << "no opacity effect left after the fade";

    f.view->settingsSidebar()->selectPage(SettingsPage::about);
    f.view->settingsSidebar()->backToRules();
    f.settle();
    EXPECT_EQ(f.view->editorPane(), editor);
    EXPECT_EQ(f.editorsMade, 1);
    EXPECT_TRUE(UiEnvironment::of(editor).instantTooltipPresentationEnabled());
    EXPECT_TRUE(f.view->rulesLayer()->isAncestorOf(f.clickTarget()));
    EXPECT_TRUE(f.view->settingsLayer()->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_FALSE(f.view->settingsScreen()->isActive());

    // Asked for from elsewhere: the settings come back on the page they were on.
    f.harness.sim.hub.post(AppNotificationNames::openAppSettingsRequested);
    f.settle();
    EXPECT_EQ(f.model->contentMode(), MainContentMode::settings);
    EXPECT_EQ(f.view->settingsScreen()->page(), SettingsPage::about);
    EXPECT_TRUE(f.view->settingsSidebar()->row(SettingsPage::about)->isSelected());
}

TEST(WorkspaceWindowTest, ANavigationRequestDuringTheSettingsShowsTheRule) {
    WindowFixture f;
    f.model->setContentMode(MainContentMode::settings);
    f.settle();
    f.navigation.openRule(uuid(21));
    f.settle();
    EXPECT_EQ(f.shownLayer(), f.view->rulesLayer());
    EXPECT_EQ(f.view->editorPane()->objectName(), uuidText(uuid(21)));
}

TEST(WorkspaceWindowTest, TheDeletionToastSitsAtTheBottomCentreAndGoesWithItsDeletion) {
    WindowFixture f;
    f.model->sidebarCallbacks().onDelete(uuid(2));
    f.settle();
    AppToastView* toast = f.view->toast();
    ASSERT_TRUE(toast);
    EXPECT_LE(toast->width(), 300);
    EXPECT_EQ(toast->geometry().bottom() + 1, f.view->height() - 70);
    EXPECT_EQ(toast->geometry().center().x(), f.view->rect().center().x());
    EXPECT_EQ(toast->configuration().message, QStringLiteral("Deleted \"Backup\""));

    ASSERT_TRUE(toast->actionLink());
    QTest::mouseClick(toast->actionLink(), Qt::LeftButton, {}, toast->actionLink()->rect().center());
    f.settle();
    EXPECT_FALSE(f.view->toast());
    EXPECT_TRUE(f.store().findRule(uuid(2)));
}

TEST(WorkspaceWindowTest, CtrlZWhileTheDeletionToastShowsBringsTheRuleBackBeforeAnyEditIsUndone) {
    WindowFixture f(fourRules(), QStringLiteral("light"), {1000, 680}, EditorPane::real, true);
    QWindow* window = f.frame->windowHandle();
    f.frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // "Backup" has an edit to undo, and takes the selection when the selected "Morning" goes.
    ASSERT_TRUE(f.store().renameRule(uuid(2), QStringLiteral("Backup copy")));
    ASSERT_EQ(f.store().selectedRuleID(), uuid(1));
    f.model->sidebarCallbacks().onDelete(uuid(1));
    f.settle();
    ASSERT_TRUE(f.view->toast());
    const auto* editor = qobject_cast<AutomationEditorView*>(f.view->editorPane());
    ASSERT_TRUE(editor);
    ASSERT_EQ(editor->ruleID(), uuid(2));
    ASSERT_TRUE(f.store().undo().canUndo(uuid(2)));

    // As the window system delivers it: the shortcut override to the focus, then the press.
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    f.settle();
    EXPECT_TRUE(f.store().findRule(uuid(1)));
    EXPECT_EQ(f.store().selectedRuleID(), uuid(1));
    EXPECT_FALSE(f.view->toast());
    EXPECT_EQ(f.store().findRule(uuid(2))->title, QStringLiteral("Backup copy"));

    // Without a toast the key is the editor's again.
    f.model->selectRule(uuid(2));
    f.settle();
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(f.store().findRule(uuid(2))->title, QStringLiteral("Backup"));
    EXPECT_TRUE(f.store().findRule(uuid(1)));
}

TEST(WorkspaceRootTest, TheStoredThemeDecidesThePaletteAndWhatIsAnnounced) {
    struct Case {
        QString stored;
        std::optional<QString> storeNext;
        bool systemTurnsDark;
        AppTheme schemeAfter;
        int posts;
    };
    const Case cases[] = {
        {"dark", std::nullopt, false, AppTheme::Dark, 0},
        {"dark", std::nullopt, true, AppTheme::Dark, 0},
        {"system", std::nullopt, true, AppTheme::Dark, 1},
        {"bogus", std::nullopt, true, AppTheme::Dark, 1},
        {"system", QStringLiteral("light"), false, AppTheme::Light, 1},
    };
    for (const Case& c : cases) {
        WindowFixture f(fourRules(), c.stored);
        EXPECT_EQ(f.root->themeRoot().palette().scheme, c.stored == "dark" ? AppTheme::Dark : AppTheme::Light)
            << c.stored.toStdString();
        test::NotificationCounter posts(f.harness.sim.hub, AppNotificationNames::appThemeDidChange);
        if (c.storeNext) {
            f.harness.sim.settings.setValue(QStringLiteral("appTheme"), *c.storeNext);
        }
        if (c.systemTurnsDark) {
            f.harness.sim.appearance.setDark(true);
        }
        test::runQueuedCalls();
        EXPECT_EQ(f.root->themeRoot().palette().scheme, c.schemeAfter) << c.stored.toStdString();
        EXPECT_EQ(posts.count(), c.posts) << c.stored.toStdString();
        EXPECT_EQ(f.root->palette().color(QPalette::Window), f.root->themeRoot().palette().editorBackground);
    }
}

// After a restart the workspace and the editor of the remembered rule are built before they
// join the window whose theme root holds the stored theme.
TEST(WorkspaceRootTest, AStoredDarkThemeIsInForceInEveryViewFromTheFirstPaint) {
    WindowFixture f(fourRules(), QStringLiteral("dark"), {1100, 700}, EditorPane::real, true);
    auto* editor = qobject_cast<AutomationEditorView*>(f.view->editorPane());
    ASSERT_TRUE(editor);
    const AppPalette& dark = AppPalette::dark();
    const QList<std::pair<const char*, QWidget*>> views{
        {"sidebar", &f.view->sidebar().list()},
        {"header", &editor->header()},
        {"enabled control", editor->header().enabledControl()},
        {"canvas", &editor->flowEditor()},
        {"drawer", &editor->drawer()},
    };
    for (const auto& [name, view] : views) {
        EXPECT_EQ(appPaletteOf(view).scheme, AppTheme::Dark) << name;
    }
    EXPECT_EQ(editor->header().enabledControl()->label()->palette().color(QPalette::WindowText),
              dark.primaryText);
    const QImage shown = f.frame->grab().toImage();
    const QPoint canvas = editor->mapTo(f.frame.get(), QPoint(20, editor->height() / 2));
    EXPECT_EQ(shown.pixelColor(canvas * shown.devicePixelRatio()).rgb(), dark.canvasBackground.rgb());

    // And it follows a change of theme.
    f.harness.sim.settings.setValue(QStringLiteral("appTheme"), QStringLiteral("light"));
    f.settle();
    for (const auto& [name, view] : views) {
        EXPECT_EQ(appPaletteOf(view).scheme, AppTheme::Light) << name;
    }
    EXPECT_EQ(editor->header().enabledControl()->label()->palette().color(QPalette::WindowText),
              AppPalette::light().primaryText);
}

// The incomplete mark's tooltip is a window of its own beside the main window's content.
TEST(WorkspaceRootTest, TheIncompleteMarkShowsOneReadableTooltipInBothThemes) {
    for (const QString& theme : {QStringLiteral("light"), QStringLiteral("dark")}) {
        SCOPED_TRACE(theme.toStdString());
        WindowFixture f(fourRules(), theme, {1000, 680}, EditorPane::standIn, true);
        AutomationsSidebarListView& list = f.view->sidebar().list();
        const int row = f.sidebar().rowIndex(uuid(2));
        const auto layout = SidebarRowLayout::make(list.listModel().sidebarRow(row), list.rowRect(row));
        ASSERT_TRUE(layout.indicatorFrame);
        const QPoint mark = layout.indicatorFrame->center().toPoint();
        QTest::mouseMove(list.viewport(), list.rowRect(row).center().toPoint());
        QTest::mouseMove(list.viewport(), mark);
        ASSERT_TRUE(list.incompleteTooltip().controller().isTooltipVisible());

        // The row's own help tag stays away from the mark.
        QHelpEvent help(QEvent::ToolTip, mark, list.viewport()->mapToGlobal(mark));
        QCoreApplication::sendEvent(list.viewport(), &help);
        EXPECT_FALSE(QToolTip::isVisible());

        QWidget* tooltip = list.incompleteTooltip().tooltipWindow();
        ASSERT_TRUE(tooltip);
        const QImage bubble = tooltip->grab().toImage();
        const QColor text = appPaletteOf(list.viewport()).label();
        const QColor background =
            bubble.pixelColor(QPoint(bubble.width() / 2, 45) * bubble.devicePixelRatio());
        EXPECT_GT(std::abs(background.lightnessF() - text.lightnessF()), 0.45)
            << "background " << background.name().toStdString() << " text " << text.name().toStdString();
        EXPECT_EQ(appPaletteOf(tooltip).scheme, theme == "dark" ? AppTheme::Dark : AppTheme::Light);
        const_cast<InstantTooltipController&>(list.incompleteTooltip().controller()).hideTooltip();
        QToolTip::hideText();
    }
}

TEST(WorkspaceScreenshotTest, RulesSettingsEmptyStateAndToastInBothSchemes) {
    for (const QString& theme : {QStringLiteral("light"), QStringLiteral("dark")}) {
        WindowFixture f(fourRules(), theme);
        f.sidebar().toggleGroupExpanded(uuid(10));
        f.model->selectRule(uuid(1));
        f.settle();
        EXPECT_EQ(f.view->sidebarColumn()->width(), 205);
        test::saveWidgetScreenshot(*f.root, "workspace_rules_" + theme);

        f.model->sidebarCallbacks().onDelete(uuid(2));
        f.advance(1s);
        f.settle();
        test::saveWidgetScreenshot(*f.root, "workspace_toast_" + theme);

        f.model->setContentMode(MainContentMode::settings);
        f.settle();
        f.view->settingsScreen()->finishPageTransition();
        test::saveWidgetScreenshot(*f.root, "workspace_settings_" + theme);

        f.model->setContentMode(MainContentMode::rules);
        f.store().setSelectedRuleID(std::nullopt);
        f.settle();
        test::saveWidgetScreenshot(*f.root, "workspace_empty_" + theme);
    }
}

} // namespace
} // namespace mivo
