#include "app/main_window.h"
#include "composed_application.h"
#include "model/catalog/rule_component_catalog.h"
#include "model/catalog/trigger_keys.h"
#include "platform/sim/simulated_hotkey_center.h"
#include "platform/sim/simulated_workspace.h"
#include "storage/storage_locations.h"
#include "store/rule_store.h"
#include "support/task_helpers.h"
#include "ui/canvas/rule_flow_block_preview_rows.h"
#include "ui/canvas/rule_flow_canvas.h"
#include "ui/canvas/rule_flow_node_button.h"
#include "ui/editor/automation_editor_header.h"
#include "ui/editor/automation_editor_view.h"
#include "ui/editor/flow/rule_flow_editor_view.h"
#include "ui/editor/rule_title_field.h"
#include "ui/sidebar/automations_sidebar.h"
#include "ui/sidebar/automations_sidebar_model.h"
#include "ui/sidebar/sidebar_header_footer.h"
#include "ui/workspace/automation_empty_state_view.h"
#include "ui/workspace/main_window_view.h"
#include "ui/workspace/rules_file_unreadable_view.h"
#include "ui/workspace/rules_loading_view.h"
#include "ui/workspace/workspace_model.h"
#include "ui/workspace/workspace_view.h"
#include "widgets/controls/automation_link_button.h"
#include "widgets/controls/text_field.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>
#include <optional>

namespace mivo::test {
namespace {

/// The message box that shows once the start has shown the window; none within 10 s.
QMessageBox* shownWarning() {
    QMessageBox* warning = nullptr;
    detail::spinUntil(
        [&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible()) {
                    warning = box;
                }
            }
            return warning != nullptr;
        },
        10000ms);
    return warning;
}

TEST_F(ComposedApplication, TheCanvasCardsSayWhatTheirComponentsDoAlsoAfterARestart) {
    const RuleComponentCatalog catalog = RuleComponentCatalog::forPlatform(application->platform());
    const QUuid ruleID = store().addRule();
    AutomationRule rule = *store().rule(ruleID);
    RuleNode& trigger = rule.ruleData;
    ASSERT_EQ(trigger.children.size(), 1u);
    RuleNode& action = trigger.children.front();
    RuleComponentInstance hotkey = *catalog.newInstance(RuleComponentKey(TriggerKeys::inputHotKeyPressed));
    hotkey.configuration.values[QStringLiteral("key")] =
        RuleComponentValue::string(QStringLiteral("keycode:101;modifiers:command;display:F9"));
    trigger.instances = {hotkey};
    action.instances = {*catalog.newInstance(RuleComponentKey(QStringLiteral("action.run-shell-script")))};
    store().updateRule(ruleID, rule);

    // The catalogue's sentences, with the script's empty inputs left out.
    const QStringList expectedTrigger{QStringLiteral("Super+F9 is pressed")};
    const QStringList expectedAction{QStringLiteral(
        "Run Shell Script using text script Script with timeout 30 seconds, and stop this flow "
        "if unsuccessful")};
    const auto shown = [&] {
        return cardTexts(trigger.id) == expectedTrigger && cardTexts(action.id) == expectedAction;
    };
    EXPECT_TRUE(detail::spinUntil(shown, 5000ms));
    EXPECT_EQ(cardTexts(trigger.id), expectedTrigger) << cardTexts(trigger.id).join(u'|').toStdString();
    EXPECT_EQ(cardTexts(action.id), expectedAction) << cardTexts(action.id).join(u'|').toStdString();

    restart();
    workspace().selectRule(ruleID);
    EXPECT_TRUE(detail::spinUntil(shown, 5000ms));
    EXPECT_EQ(cardTexts(trigger.id), expectedTrigger) << cardTexts(trigger.id).join(u'|').toStdString();
    EXPECT_EQ(cardTexts(action.id), expectedAction) << cardTexts(action.id).join(u'|').toStdString();
}

TEST_F(ComposedApplication, AnUnreadableRulesFileIsToldOverTheWindowAndNoRuleCanBeAdded) {
    application.reset();
    // One field of the wrong type, and no backup to recover from: the load fails.
    const QString rulesFile = StorageLocations::standard().rulesFile();
    const QByteArray unreadable = R"({"groups" : [], "rules" : 5, "schemaVersion" : 1})";
    {
        QFile file(rulesFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(unreadable);
    }
    application = std::make_unique<Application>(PlatformBackend::Simulated, QStringList{"mivo"});
    application->start();
    MainWindow* window = application->mainWindow();
    QMessageBox* warning = shownWarning();
    ASSERT_NE(warning, nullptr) << "no warning";
    EXPECT_TRUE(warning->text().startsWith("Mivo could not read your rules file: "))
        << warning->text().toStdString();
    EXPECT_EQ(warning->parentWidget(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(store().loadState(), RuleStore::LoadState::loadFailed);

    auto* view = static_cast<MainWindowView*>(window->centralWidget())->workspace();
    ASSERT_NE(view->unreadableRulesPage(), nullptr);
    EXPECT_TRUE(view->unreadableRulesPage()->isVisible());
    EXPECT_FALSE(view->emptyState().isVisible());
    EXPECT_EQ(view->unreadableRulesPage()->reasonLabel()->text(), store().loadErrorMessage());
    EXPECT_FALSE(view->sidebar().header().addRuleButton()->isVisible());
    EXPECT_FALSE(view->sidebar().header().addGroupButton()->isVisible());
    EXPECT_FALSE(workspace().sidebar().showsPlaceholder()) << "\"No Rules yet\" over rules not read";
    // The whole explanation shows, however many lines it takes.
    QLabel* explanation = view->unreadableRulesPage()->explanationLabel();
    EXPECT_GE(explanation->height(), explanation->heightForWidth(explanation->width()));
    // Whatever way an add comes, none is made that could never be kept.
    workspace().sidebar().clickAddRule();
    workspace().addRuleFromEmptyState();
    workspace().sidebar().clickAddGroup();
    EXPECT_TRUE(store().rules().empty());
    EXPECT_TRUE(store().groups().empty());

    // The way back, once the warning is dismissed: the folders of the rules file and of its
    // backups open in the file manager.
    warning->close();
    QTest::mouseClick(view->unreadableRulesPage()->rulesFolderLink(), Qt::LeftButton);
    QTest::mouseClick(view->unreadableRulesPage()->backupFolderLink(), Qt::LeftButton);
    using Request = SimulatedWorkspace::FileManagerRequest;
    EXPECT_EQ(
        dynamic_cast<const SimulatedWorkspace&>(*application->platform().workspace).fileManagerRequests(),
        (QList<Request>{{Request::Kind::openFolder, StorageLocations::standard().rulesFolder()},
                        {Request::Kind::openFolder, StorageLocations::standard().backupsFolder()}}));

    runTask(store().flushPendingChanges(), 10000ms);
    QFile file(rulesFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), unreadable);
}

// A rules file linked into a folder that is not there yet (a drive mounted later) is one that
// cannot be read, said as such; quitting leaves the link as it was.
TEST_F(ComposedApplication, ARulesFileLinkedToWhatIsNotThereIsToldAsUnreadableAndStaysALink) {
    application.reset();
    const QString rulesFile = StorageLocations::standard().rulesFile();
    const QString target = QDir(home.path()).filePath("Unmounted/rules.json");
    ASSERT_TRUE(QDir().mkpath(StorageLocations::standard().rulesFolder()));
    QFile::remove(rulesFile);
    ASSERT_TRUE(QFile::link(target, rulesFile));
    application = std::make_unique<Application>(PlatformBackend::Simulated, QStringList{"mivo"});
    application->start();
    MainWindow* window = application->mainWindow();
    QMessageBox* warning = shownWarning();
    ASSERT_NE(warning, nullptr) << "no warning";
    EXPECT_EQ(warning->text(), "Mivo could not read your rules file: Could not open \"" + target +
                                   "\": No such file or directory. Changes are not saved.");
    EXPECT_EQ(store().loadState(), RuleStore::LoadState::loadFailed);
    auto* view = static_cast<MainWindowView*>(window->centralWidget())->workspace();
    ASSERT_NE(view->unreadableRulesPage(), nullptr);
    EXPECT_TRUE(view->unreadableRulesPage()->isVisible());
    EXPECT_FALSE(workspace().sidebar().showsPlaceholder()) << "\"No Rules yet\" over rules not read";

    warning->close();
    runTask(store().flushPendingChanges(), 10000ms);
    application.reset();
    EXPECT_EQ(QFileInfo(rulesFile).symLinkTarget(), target);
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(target).absolutePath()));
}

TEST_F(ComposedApplication, TheHotkeysAreGrabbedBeforeTheWindowIsBuilt) {
    addSuperF9RuleEnablingItself();
    runTask(store().flushPendingChanges(), 10000ms);
    application.reset();

    // A press at start runs its rule at once only when the window's content, and its first
    // paint, are not ahead of the grab on the main thread.
    application = std::make_unique<Application>(PlatformBackend::Simulated, QStringList{"mivo"});
    application->start();
    MainWindow* window = application->mainWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->isVisible()) << "shown before the rules were armed";
    EXPECT_EQ(window->centralWidget(), nullptr) << "composed before the rules were armed";
    const auto& hotkeys = dynamic_cast<const SimulatedHotkeyCenter&>(*application->platform().hotkeys);
    std::optional<int> grabsWhenShown;
    QObject::connect(window, &MainWindow::shown, window, [&] { grabsWhenShown = hotkeys.grabRequests(); });
    ASSERT_TRUE(detail::spinUntil([&] { return grabsWhenShown.has_value(); }, 5000ms)) << "never shown";
    EXPECT_EQ(grabsWhenShown, 1);
    EXPECT_NE(window->centralWidget(), nullptr);
}

// A window opened while the rules still load (a second start, a link, the tray) says that they
// load, and builds nothing over them until the load has handed them to the arming: the workspace
// built sooner took every rule ahead of the arming on the main thread, and held a second copy of
// them at the load's peak.
TEST_F(ComposedApplication, AWindowOpenedWhileTheRulesLoadTakesThemOnlyOnceTheyAreArmed) {
    const QUuid ruleID = addSuperF9RuleEnablingItself();
    runTask(store().flushPendingChanges(), 10000ms);
    application.reset();

    application = std::make_unique<Application>(PlatformBackend::Simulated, QStringList{"mivo"});
    application->start();
    // The load reads on its worker: its rules reach this thread on a later turn of the loop.
    application->openMainWindow();
    MainWindow* window = application->mainWindow();
    EXPECT_TRUE(window->isVisible());
    auto* loading = qobject_cast<RulesLoadingView*>(window->centralWidget());
    EXPECT_NE(loading, nullptr);
    // TMP

    const auto& hotkeys = dynamic_cast<const SimulatedHotkeyCenter&>(*application->platform().hotkeys);
    int announcedToAWorkspaceBeforeArming = 0;
    QObject::connect(&store(), &RuleStore::changed, window, [&] {
        if (!store().rules().empty() && hotkeys.grabRequests() == 0 && window->findChild<WorkspaceView*>()) {
            ++announcedToAWorkspaceBeforeArming;
        }
    });
    ASSERT_TRUE(detail::spinUntil(
        [&] {
            return hotkeys.grabRequests() == 1 &&
                   qobject_cast<MainWindowView*>(window->centralWidget()) != nullptr;
        },
        10000ms))
        << "the rules were not armed, or the window kept its loading state";
    EXPECT_EQ(announcedToAWorkspaceBeforeArming, 0);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(workspace().shownRuleID(), ruleID);
    ASSERT_EQ(workspace().sidebar().rules().size(), 1u);
    EXPECT_EQ(workspace().sidebar().rules().front().id, ruleID);
}

TEST_F(ComposedApplication, NoTextFieldTakesTheKeysUnlessTheUserChoseIt) {
    const QUuid first = store().addRule();
    const QUuid second = store().addRule();
    workspace().selectRule(first);
    restart();
    MainWindow* window = application->mainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    ASSERT_TRUE(detail::spinUntil([&] { return editorShowing(first) != nullptr; }, 5000ms));
    settle();
    EXPECT_EQ(focusedTextInput(), QString()) << "at start";

    // A window manager activates the window once it is mapped, by then with the rule shown; the
    // same happens when the user comes back to the window.
    const auto activateAgain = [&] {
        QWidget elsewhere;
        elsewhere.show();
        elsewhere.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        settle();
    };
    activateAgain();
    EXPECT_EQ(focusedTextInput(), QString()) << "at start, activated once the rule shows";

    workspace().selectRule(second);
    ASSERT_TRUE(detail::spinUntil([&] { return editorShowing(second) != nullptr; }, 5000ms));
    settle();
    EXPECT_EQ(focusedTextInput(), QString()) << "after choosing another rule";

    // Renaming takes the keys; once it ends, coming back to the window gives them to no field.
    RuleTitleField* title = editorShowing(second)->header().titleField();
    QTest::mouseClick(title->textField(), Qt::LeftButton, {}, title->textField()->rect().center());
    EXPECT_TRUE(title->textField()->lineEdit()->hasFocus());
    QTest::keyClick(title->textField()->lineEdit(), Qt::Key_Return);
    EXPECT_FALSE(title->isFocused());
    activateAgain();
    EXPECT_EQ(focusedTextInput(), QString()) << "after coming back";
}

} // namespace
} // namespace mivo::test
