#include "app/rule_store_composition.h"
#include "composed_application.h"
#include "engine/runtime/rule_runtime.h"
#include "model/catalog/rule_component_catalog.h"
#include "model/catalog/trigger_keys.h"
#include "platform/key_codes.h"
#include "platform/sim/simulated_hotkey_center.h"
#include "ui/editor/automation_editor_header.h"
#include "ui/editor/rule_execution_status_button.h"
#include "ui/logs/execution_logs_view.h"
#include "ui/logs/execution_logs_view_model.h"
#include "ui/logs/execution_logs_window.h"
#include "ui/sidebar/automations_sidebar_model.h"
#include "widgets/controls/automation_icon_button.h"
#include "widgets/controls/text_field.h"

#include <QScrollArea>
#include <QScrollBar>

namespace mivo::test {
namespace {

const HotkeyCombination kSuperF9{101, KeyModifier::command};

/// The application with one rule that runs when Super+F9 is pressed, shown in the editor.
class HeaderStatusComposition : public ComposedApplication {
protected:
    void SetUp() override {
        ComposedApplication::SetUp();
        beforeTheRule();
        ruleID = addSuperF9RuleEnablingItself();
        workspace().selectRule(ruleID);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(application->mainWindow()));
        ASSERT_TRUE(detail::spinUntil([&] { return editorShowing(ruleID) != nullptr; }, 5000ms));
        ASSERT_TRUE(detail::spinUntil([&] { return hotkeys().grabRequests() > 0; }, 5000ms));
    }

    virtual void beforeTheRule() {}

    SimulatedHotkeyCenter& hotkeys() {
        return dynamic_cast<SimulatedHotkeyCenter&>(*application->platform().hotkeys);
    }

    RuleExecutionStatusButton* statusButton() {
        AutomationEditorView* editor = editorShowing(ruleID);
        return editor ? editor->header().statusButton() : nullptr;
    }

    /// Presses the rule's hotkey and waits until the header shows the run it started.
    QUuid runOnce() {
        const auto before = statusButton()->content() ? statusButton()->content()->executionID : std::nullopt;
        // A grab held is not yet a rule armed: a press before the runtime listens reaches nobody.
        EXPECT_TRUE(detail::spinUntil([&] { return isArmed(); }, 5000ms));
        hotkeys().press(kSuperF9);
        const auto ran = [&] {
            const auto& content = statusButton()->content();
            return content && content->executionID != before &&
                   content->presentation.key != RuleExecutionStatusKey::running;
        };
        EXPECT_TRUE(detail::spinUntil(ran, 5000ms));
        return statusButton()->content() ? statusButton()->content()->executionID.value_or(QUuid()) : QUuid();
    }

    /// Whether the runtime listens for the rule's trigger.
    bool isArmed() { return application->composition().runtime().statuses().value(ruleID).isListening; }

    /// Switches the rule off and on again, so that its trigger is armed anew.
    void rearm() {
        AutomationRule rule = *store().rule(ruleID);
        rule.isEnabled = false;
        store().updateRule(ruleID, rule);
        ASSERT_TRUE(detail::spinUntil(
            [&] { return !application->composition().runtime().statuses().contains(ruleID); }, 5000ms));
        settle();
        rule.isEnabled = true;
        store().updateRule(ruleID, rule);
        settle();
    }

    ExecutionLogsWindow* logWindow() {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* logs = qobject_cast<ExecutionLogsWindow*>(window); logs && logs->isVisible()) {
                return logs;
            }
        }
        return nullptr;
    }

    QUuid ruleID;
};

// A window opened on one run whose card the user has scrolled into, then widened to every run by
// clearing the search: the list stays where it was, away from its top, so a new run must wait
// behind "New logs" rather than be slipped in above what the user reads.
TEST_F(HeaderStatusComposition, ClearingTheSearchOfTheHeaderStatusLogsKeepsNewRunsBehindNewLogs) {
    const QUuid first = runOnce();
    const QUuid latest = runOnce();
    QTest::mouseClick(statusButton(), Qt::LeftButton, {}, statusButton()->rect().center());
    ASSERT_TRUE(detail::spinUntil([&] { return logWindow() != nullptr; }, 5000ms));
    logWindow()->resize(logWindow()->minimumSize());
    ExecutionLogsView& view = logWindow()->view();
    const ExecutionLogsViewModel& model = view.viewModel();
    ASSERT_TRUE(detail::spinUntil([&] { return model.didLoadInitialPage(); }, 5000ms));
    settle();
    EXPECT_EQ(view.searchField()->text(), latest.toString(QUuid::WithoutBraces).toUpper());
    ASSERT_EQ(model.executions().size(), 1);

    QScrollBar* bar = view.scrollArea()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 100) << "the run's card fills more than the window";
    bar->setValue(100);
    settle();
    ASSERT_FALSE(model.isFollowingLatest());

    AutomationTextField* field = view.searchField();
    const auto clear = TextFieldLayout::make(field->width(), false, true, true, false).clearButton;
    ASSERT_TRUE(clear);
    QTest::mouseClick(field, Qt::LeftButton, {}, clear->center().toPoint());
    ASSERT_TRUE(detail::spinUntil(
        [&] { return model.didLoadInitialPage() && model.executions().size() == 2; }, 5000ms));
    settle();
    ASSERT_GT(bar->value(), 12) << "the list stays where the user left it";
    EXPECT_FALSE(model.isFollowingLatest());

    const QUuid next = runOnce();
    const auto announced = [&] {
        return view.newLogsButton()->isVisibleTo(&view) || view.newLogsIconButton()->isVisibleTo(&view);
    };
    EXPECT_TRUE(detail::spinUntil(announced, 5000ms));
    EXPECT_EQ(model.executions().first().id, latest) << "shown before the user asks for it";
    EXPECT_EQ(model.executions().last().id, first);

    // "New logs" brings it in at the top.
    QWidget* button =
        view.newLogsButton()->isVisibleTo(&view) ? view.newLogsButton() : view.newLogsIconButton();
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    EXPECT_TRUE(detail::spinUntil(
        [&] { return !model.executions().isEmpty() && model.executions().first().id == next; }, 5000ms));
}

/// The same, with Super+F9 held by another program before the rule is armed.
class HeldHotkeyComposition : public HeaderStatusComposition {
protected:
    void beforeTheRule() override { hotkeys().holdForOtherClient(kSuperF9); }
};

// The header says that the trigger could not be armed where it says how the rule runs, in the
// sidebar's words, until the rule is armed.
TEST_F(HeldHotkeyComposition, TheHeaderStatusSaysTheTriggerCouldNotBeArmed) {
    const QString refused =
        QStringLiteral("This rule won\u2019t run: The global hotkey could not be registered.");
    const auto shown = [&] {
        const auto& content = statusButton()->content();
        return content ? content->presentation.text : QStringLiteral("<nothing>");
    };
    ASSERT_TRUE(detail::spinUntil([&] { return shown() == refused; }, 5000ms)) << shown().toStdString();
    RuleExecutionStatusButton* button = statusButton();
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(button->content()->presentation.key, RuleExecutionStatusKey::failed);
    EXPECT_EQ(button->content()->tooltipLines, QStringList{refused});
    EXPECT_EQ(workspace().sidebar().invalidMessage(ruleID), refused);
    // No run to show: a click opens nothing.
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    settle();
    EXPECT_EQ(logWindow(), nullptr);

    // The other program lets go; armed again, the rule runs and the header shows the run.
    hotkeys().releaseForOtherClient(kSuperF9);
    rearm();
    EXPECT_TRUE(detail::spinUntil([&] { return !statusButton()->isVisible(); }, 5000ms))
        << shown().toStdString();
    runOnce();
    EXPECT_EQ(statusButton()->content()->presentation.key, RuleExecutionStatusKey::succeeded);
}

} // namespace
} // namespace mivo::test
