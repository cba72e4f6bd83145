#include "backup_fixtures.h"
#include "platform/sim/simulated_launch_at_login.h"
#include "platform/sim/simulated_updater.h"
#include "settings_test_support.h"
#include "shared/launch_at_login_manager.h"
#include "shared/simulated_platform_fixture.h"
#include "shared/system_permissions.h"
#include "ui/app_state/app_window_lifecycle_coordinator.h"
#include "ui/logs/execution_log_window_coordinator.h"
#include "ui/settings/permissions_settings_page.h"
#include "ui/settings/rule_backup_settings_section.h"
#include "ui/settings/settings_page_footer.h"
#include "ui/settings/settings_screen_view.h"
#include "ui/settings/settings_sidebar_view.h"
#include "widgets/widget_screenshots.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>

namespace mivo {
namespace {

/// The two columns as the workspace shows them: the sidebar, 8 points padding and 32-point
/// rows, beside the screen.
struct SettingsScreenFixture {
    explicit SettingsScreenFixture(const QString& theme = QStringLiteral("light"), QSize size = {1220, 760})
        : window(theme, size) {
        sim.probe.setStatus(ProbedPermission::ScreenRecording, ProbedStatus::Allowed);
        sim.probe.setStatus(ProbedPermission::Accessibility, ProbedStatus::Allowed);
        backups.list = {test::currentRules()};
        logWindow.setOpenWindow([] {});
        auto* columns = new QWidget;
        auto* row = new QHBoxLayout(columns);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        SettingsSidebarView::Configuration sidebarConfiguration;
        sidebarConfiguration.onSelect = [this](SettingsPage page) {
            screen->setPage(page);
        };
        sidebarConfiguration.onBackToRules = [this] {
            recorder.calls << QStringLiteral("onBackToRules");
        };
        sidebarConfiguration.analytics = recorder.analytics();
        sidebar = new SettingsSidebarView(std::move(sidebarConfiguration));
        sidebar->setFixedWidth(220);
        row->addWidget(sidebar);
        screen = new SettingsScreenView(
            {sim.settings, launchAtLogin, [] {}, backups, sim.clock, logWindow,
             QStringLiteral("/tmp/Backups"), [](const QString&) {}, test::backupCalendar(),
             permissions.cache(), sim.hub,
             [this](RuleSystemPermissionRequirement requirement) {
                 recorder.calls << QStringLiteral("resolve ") + rawValue(requirement);
             },
             updater, QIcon(QStringLiteral(":/icons/app.mivo.Mivo.svg")), AppLinks{}, recorder.analytics()},
            SettingsPage::general, true);
        row->addWidget(screen, 1);
        window.show(columns);
    }
    void select(SettingsPage page) {
        sidebar->selectPage(page);
        screen->finishPageTransition();
        test::SettingsWindow::settle();
    }

    test::SimulatedPlatform sim;
    SystemPermissions permissions{sim.platform};
    SimulatedLaunchAtLogin launchService;
    LaunchAtLoginManager launchAtLogin{launchService, sim.hub};
    test::FakeBackupSource backups;
    AppWindowLifecycleCoordinator lifecycle;
    ExecutionLogWindowCoordinator logWindow{lifecycle};
    SimulatedUpdater updater;
    test::SettingsRecorder recorder;
    test::SettingsWindow window;
    SettingsSidebarView* sidebar = nullptr;
    SettingsScreenView* screen = nullptr;
};

TEST(SettingsScreenTest, PageTopPaddingIsAQuarterOfTheMarginNeverUnder8) {
    for (const auto& [width, top] : {std::pair{600.0, 8.0}, {624.0, 8.0}, {800.0, 30.0}, {1000.0, 55.0}}) {
        EXPECT_DOUBLE_EQ(SettingsScreenView::pageTopPadding(width), top) << width;
    }
}

TEST(SettingsScreenTest, GeneralTitleStartsAtTheTopPaddingOfTheScreensWidth) {
    for (const auto& [width, top] : {std::pair{1000, 55}, {600, 8}}) {
        SettingsScreenFixture f(QStringLiteral("light"), {220 + width, 700});
        ASSERT_EQ(f.screen->width(), width);
        EXPECT_EQ(f.screen->generalTitle()->mapTo(f.screen, QPoint(0, 0)), QPoint(32, top)) << width;
    }
}

TEST(SettingsScreenTest, FooterSitsAtTheBottomOfAShortPageAndFollowsALongOne) {
    SettingsScreenFixture f(QStringLiteral("light"), {1220, 2400});
    f.select(SettingsPage::about);
    QWidget* footer = f.screen->footer();
    const QPoint footerTop = footer->mapTo(f.screen, QPoint(0, 0));
    EXPECT_EQ(footerTop.y() + footer->height() + 32, f.screen->height());
    EXPECT_LE(footer->width(), 560);
    EXPECT_EQ(footerTop.x() + footer->width() / 2, f.screen->width() / 2);

    SettingsScreenFixture small(QStringLiteral("light"), {1220, 400});
    QWidget* page = small.screen->pageView();
    QWidget* smallFooter = small.screen->footer();
    EXPECT_GE(smallFooter->mapTo(page->parentWidget(), QPoint(0, 0)).y() - (page->y() + page->height()), 22);
    EXPECT_GT(small.screen->scrollArea()->verticalScrollBar()->maximum(), 0);
}

TEST(SettingsScreenTest, AScrolledGeneralPageShowsFromTheTopAfterAbout) {
    SettingsScreenFixture f(QStringLiteral("light"), {1220, 400});
    QScrollBar* bar = f.screen->scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    ASSERT_GT(bar->value(), 0);
    f.sidebar->selectPage(SettingsPage::about);
    EXPECT_TRUE(f.screen->isTransitioning());
    f.select(SettingsPage::general);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_NE(f.screen->backupSection(), nullptr);
}

TEST(SettingsScreenTest, PermissionActionTracksBeforeItAsks) {
    SettingsScreenFixture f;
    f.select(SettingsPage::permissions);
    f.recorder.calls.clear();
    f.screen->openPermissionSettings(AppPermissionState::Kind::screenRecording);
    f.screen->openPermissionSettings(AppPermissionState::Kind::accessibility);
    EXPECT_EQ(f.recorder.calls,
              (QStringList{QStringLiteral("Settings - Click Permission Action action=open_system_settings "
                                          "permission=screen_recording source=permissions"),
                           QStringLiteral("resolve screenRecording"),
                           QStringLiteral("Settings - Click Permission Action action=open_system_settings "
                                          "permission=accessibility source=permissions"),
                           QStringLiteral("resolve accessibility")}));
}

TEST(SettingsScreenTest, BackToRulesAndReentryKeepThePage) {
    SettingsScreenFixture f;
    f.select(SettingsPage::permissions);
    f.sidebar->backToRules();
    EXPECT_EQ(
        f.recorder.calls.mid(f.recorder.calls.size() - 2),
        (QStringList{QStringLiteral("Sidebar - Click Back to Rules"), QStringLiteral("onBackToRules")}));
    // The workspace keeps the selection; a new sidebar and the screen show it again.
    EXPECT_EQ(f.sidebar->selection(), SettingsPage::permissions);
    EXPECT_EQ(f.screen->page(), SettingsPage::permissions);
}

TEST(SettingsScreenTest, Screenshots) {
    for (const QString& theme : {QStringLiteral("light"), QStringLiteral("dark")}) {
        SettingsScreenFixture f(theme);
        f.sim.probe.setStatus(ProbedPermission::ScreenRecording, ProbedStatus::Denied);
        f.sim.clock.advance(std::chrono::milliseconds(500));
        test::SettingsWindow::settle();
        test::saveWidgetScreenshot(*f.window.root, QStringLiteral("settings_general_") + theme);
        f.select(SettingsPage::permissions);
        test::saveWidgetScreenshot(*f.window.root, QStringLiteral("settings_permissions_") + theme);
        QCoreApplication::setApplicationVersion(QStringLiteral("2.4.1"));
        f.select(SettingsPage::about);
        test::saveWidgetScreenshot(*f.window.root, QStringLiteral("settings_about_") + theme);
        QCoreApplication::setApplicationVersion(QString());
    }
}

} // namespace
} // namespace mivo
