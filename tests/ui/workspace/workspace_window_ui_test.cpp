#include "platform/sim/simulated_launch_at_login.h"
#include "platform/sim/simulated_updater.h"
#include "shared/app_notification_names.h"
#include "shared/launch_at_login_manager.h"
#include "ui/automation_empty_state_view.h"
#include "ui/logs/execution_log_window_coordinator.h"
#include "ui/settings/backup_fixtures.h"
#include "ui/settings/settings_screen_view.h"
#include "ui/settings/settings_sidebar_view.h"
#include "ui/sidebar/automations_sidebar.h"
#include "ui/sidebar/automations_sidebar_list_view.h"
#include "ui/workspace/main_window_view.h"
#include "ui/workspace/workspace_view.h"
#include "widgets/controls/app_toast_view.h"
#include "widgets/controls/automation_link_button.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/theme/app_theme_root.h"
#include "widgets/theme/theme_manager.h"
#include "widgets/widget_screenshots.h"
#include "workspace_fixture.h"

#include <QApplication>
#include <QStackedLayout>
#include <QTest>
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

/// The main window's content as the app builds it, over a loaded store, with a stand-in
/// editor pane that counts how often it was made.
struct WindowFixture : test::WorkspaceModelFixture {
    explicit WindowFixture(RuleFile file = fourRules(), const QString& theme = QStringLiteral("light"),
                           QSize size = {1000, 680})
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
        services.editor.make = [this](const QUuid& ruleID, QWidget* parent) {
            ++editorsMade;
            auto* pane = new QWidget(parent);
            pane->setObjectName(uuidText(ruleID));
            return pane;
        };
        view = new WorkspaceView(*model, std::move(services));
        root->setWorkspace(view);
        root->resize(size);
        root->show();
        settle();
    }
    ~WindowFixture() { root.reset(); }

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

TEST(WorkspaceScreenshotTest, RulesSettingsEmptyStateAndToastInBothSchemes) {
    for (const QString theme : {QStringLiteral("light"), QStringLiteral("dark")}) {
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
