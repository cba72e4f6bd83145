#include "app/application.h"
#include "app/main_window.h"
#include "model/catalog/rule_component_catalog.h"
#include "store/rule_store.h"
#include "support/task_helpers.h"
#include "ui/canvas/rule_flow_block_preview_rows.h"
#include "ui/canvas/rule_flow_canvas.h"
#include "ui/canvas/rule_flow_node_button.h"
#include "ui/editor/automation_editor_view.h"
#include "ui/editor/flow/rule_flow_editor_view.h"
#include "ui/workspace/main_window_view.h"
#include "ui/workspace/workspace_model.h"
#include "ui/workspace/workspace_view.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace mivo::test {
namespace {

/// Mivo as `main` builds it, on the simulated desktop, with its folders in a temporary home.
/// Nothing is installed by the test: every service the window uses is the composition's own.
class ComposedApplication : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
            saved.emplace_back(name, qgetenv(name));
            const QString folder = QDir(home.path()).filePath(QString::fromLatin1(name));
            ASSERT_TRUE(QDir().mkpath(folder));
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            qputenv(name, folder.toUtf8());
        }
        launch();
    }

    void TearDown() override {
        application.reset();
        for (const auto& [name, value] : saved) {
            if (value.isNull()) {
                qunsetenv(name);
            } else {
                qputenv(name, value);
            }
        }
    }

    /// Builds and starts the application on the home's folders and waits for its rules.
    void launch() {
        application = std::make_unique<Application>(PlatformBackend::Simulated, QStringList{"mivo"});
        application->start();
        ASSERT_TRUE(
            detail::spinUntil([&] { return store().loadState() == RuleStore::LoadState::loaded; }, 10000ms));
    }

    /// Quits as the application does (the final save), then starts it again.
    void restart() {
        runTask(store().flushPendingChanges(), 10000ms);
        application.reset();
        launch();
    }

    WorkspaceModel& workspace() {
        auto* view = static_cast<MainWindowView*>(application->mainWindow()->centralWidget());
        return view->workspace()->model();
    }

    RuleStore& store() { return workspace().store(); }

    /// The preview rows' texts of a node's card, as the canvas of the shown editor draws them.
    QStringList cardTexts(const QUuid& nodeID) {
        auto* editor = application->mainWindow()->findChild<AutomationEditorView*>();
        if (!editor) {
            return {QStringLiteral("<no editor>")};
        }
        RuleFlowNodeButton* card = editor->flowEditor().canvas().canvas().card(nodeID);
        if (!card) {
            return {QStringLiteral("<no card>")};
        }
        QStringList texts;
        for (const RuleFlowPreviewRow& row : card->previewRows()->rows()) {
            texts.append(row.text);
        }
        return texts;
    }

    QTemporaryDir home;
    std::vector<std::pair<const char*, QByteArray>> saved;
    std::unique_ptr<Application> application;
};

TEST_F(ComposedApplication, TheCanvasCardsSayWhatTheirComponentsDoAlsoAfterARestart) {
    const RuleComponentCatalog catalog = RuleComponentCatalog::forPlatform(application->platform());
    const QUuid ruleID = store().addRule();
    AutomationRule rule = *store().rule(ruleID);
    RuleNode& trigger = rule.ruleData;
    ASSERT_EQ(trigger.children.size(), 1u);
    RuleNode& action = trigger.children.front();
    RuleComponentInstance hotkey =
        *catalog.newInstance(RuleComponentKey(QStringLiteral("trigger.input.hot-key-pressed")));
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

} // namespace
} // namespace mivo::test
