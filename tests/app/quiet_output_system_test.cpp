#include "app/application.h"
#include "app/main_window.h"
#include "platform/sim/simulated_workspace.h"
#include "support/qt_warning_recorder.h"
#include "support/task_helpers.h"
#include "ui/editor/automation_editor_state.h"
#include "ui/editor/automation_editor_view.h"
#include "ui/settings/settings_screen_view.h"
#include "ui/settings/settings_sidebar_view.h"
#include "ui/sidebar/automations_sidebar.h"
#include "ui/workspace/automation_empty_state_view.h"
#include "ui/workspace/link_opener.h"
#include "ui/workspace/workspace_view.h"
#include "widgets/controls/automation_buttons.h"
#include "widgets/controls/automation_link_button.h"

#include <QApplication>
#include <QDBusConnection>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace mivo::test {
namespace {

using namespace std::chrono_literals;

/// Mivo built in this process with folders of its own, on the test display and session bus.
class QuietOutput : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY") || !QDBusConnection::sessionBus().isConnected()) {
            GTEST_SKIP() << "needs an X display and a session bus (the test command provides them)";
        }
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
            qputenv(name, QDir(home.path()).filePath(QString::fromLatin1(name)).toUtf8());
        }
    }
    void TearDown() override { application.reset(); }

    void start(PlatformBackend backend) {
        application = std::make_unique<Application>(backend, QStringList{"mivo"});
        application->start();
        ASSERT_TRUE(detail::spinUntil([&] { return application->mainWindow()->isVisible(); }, 20000ms));
        view = application->mainWindow()->findChild<WorkspaceView*>();
        ASSERT_TRUE(view);
        ASSERT_TRUE(settle());
    }

    /// Lets the event loop run (and paint) until the workspace's transitions have ended.
    bool settle() {
        return detail::spinUntil(
            [&] {
                const bool layersDone =
                    !view->settingsLayer()->graphicsEffect() && !view->rulesLayer()->graphicsEffect();
                const bool sidebarsDone =
                    !view->sidebar().graphicsEffect() &&
                    (!view->settingsSidebar() || !view->settingsSidebar()->graphicsEffect());
                const bool pageDone = !view->settingsScreen() || !view->settingsScreen()->isTransitioning();
                return layersDone && sidebarsDone && pageDone;
            },
            10000ms);
    }

    void click(QWidget* widget) {
        ASSERT_TRUE(widget);
        ASSERT_TRUE(widget->isVisible());
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        ASSERT_TRUE(settle());
    }

    QTemporaryDir home;
    std::unique_ptr<Application> application;
    WorkspaceView* view = nullptr;
};

TEST_F(QuietOutput, EverySettingsPageAndTheEditorOpenWithoutAQtWarning) {
    QtWarningRecorder recorder;
    start(PlatformBackend::Linux);
    for (int opening = 0; opening < 2; ++opening) {
        click(view->sidebar().findChild<QWidget*>(QStringLiteral("automation.settings")));
        ASSERT_EQ(view->model().contentMode(), MainContentMode::settings);
        for (const SettingsPage page :
             {SettingsPage::permissions, SettingsPage::about, SettingsPage::general}) {
            click(view->settingsSidebar()->row(page));
            ASSERT_EQ(view->settingsScreen()->page(), page);
        }
        click(view->settingsSidebar()->backToRulesRow());
        ASSERT_EQ(view->model().contentMode(), MainContentMode::rules);
    }

    click(view->emptyState().addRuleButton());
    auto* editor = qobject_cast<AutomationEditorView*>(view->editorPane());
    ASSERT_TRUE(editor);
    editor->state().writeSelectionFromCanvas(editor->state().rule().ruleData.id);
    // The drawer slides in over the canvas, both painting meanwhile.
    ASSERT_TRUE(detail::spinUntil([&] { return editor->drawer().isOpen() && editor->drawer().offset() == 0; },
                                  5000ms));

    const QStringList warnings = recorder.lines();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
}

TEST_F(QuietOutput, ALinkNoProgramOpensIsToldInTheWindow) {
    start(PlatformBackend::Simulated);
    auto* workspace = static_cast<SimulatedWorkspace*>(application->platform().workspace);
    workspace->setOpensURLs(false);
    click(view->emptyState().galleryLink());
    ASSERT_EQ(workspace->openedURLs().size(), 1);
    auto* opener = application->mainWindow()->findChild<LinkOpener*>();
    ASSERT_TRUE(opener);
    QMessageBox* alert = opener->alert();
    ASSERT_TRUE(alert);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
    EXPECT_EQ(alert->text(), LinkOpener::failureMessage(workspace->openedURLs().constFirst()));
    EXPECT_TRUE(alert->text().contains(workspace->openedURLs().constFirst().toString()));

    // A link that opens tells nothing.
    alert->close();
    workspace->setOpensURLs(true);
    click(view->emptyState().galleryLink());
    EXPECT_EQ(workspace->openedURLs().size(), 2);
    EXPECT_FALSE(opener->alert() && opener->alert()->isVisible());
}

} // namespace
} // namespace mivo::test
