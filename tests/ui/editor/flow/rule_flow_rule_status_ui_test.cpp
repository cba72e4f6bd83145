#include "engine/status/rule_execution_status_store.h"
#include "model/catalog/trigger_keys.h"
#include "ui/editor/automation_editor_fixture.h"
#include "ui/editor/flow/rule_execution_inspection_views.h"
#include "ui/editor/flow/rule_flow_editor_view.h"
#include "ui/editor/flow/rule_flow_rule_status_toast.h"
#include "widgets/controls/app_toast_view.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/theme/app_palette.h"
#include "widgets/theme/app_theme_root.h"
#include "widgets/widget_screenshots.h"

#include <QTest>

namespace mivo {
namespace {

using namespace std::chrono_literals;
using test::uuid;

class RuleFlowRuleStatusUiTest : public test::AutomationEditorFixture {
protected:
    RuleFlowEditorView& flow() { return editor->flowEditor(); }
    const std::optional<RuleFlowEditorRuleStatusToast>& toast() { return flow().ruleStatus().toast(); }
    /// Rule 100 with an action node that has no action: invalid, the fault at node 500.
    void breakRule() {
        AutomationRule invalid = stored();
        invalid.ruleData.children[0].children.push_back(test::action(500));
        store().ruleBinding(uuid(100))->set(invalid);
        settleValidation(false);
    }
    /// Makes the rule valid and, as the runtime does once it has the fixed rule, announces its
    /// arming (unless `armed` is false: the arming still to come).
    void fixRule(bool armed = true) {
        store().ruleBinding(uuid(100))->set(test::validRule(100));
        settleValidation(true);
        if (armed) {
            statusStore.announceTriggersArmed();
            test::runQueuedCalls();
        }
    }
    /// Lets the edit reach the store's validation, in small steps so that timed toasts start
    /// within 10 ms of the change.
    void settleValidation(bool valid) {
        for (int step = 0; step < 200 && store().validation().result(uuid(100)).isValid() != valid; ++step) {
            harness.advance(10ms);
            test::runQueuedCalls();
        }
        ASSERT_EQ(store().validation().result(uuid(100)).isValid(), valid);
        test::runQueuedCalls();
    }
    void advance(std::chrono::milliseconds delta) {
        harness.advance(delta);
        test::runQueuedCalls();
    }
    int completenessEvents() {
        return int(trackedNames().count(QStringLiteral("Rule - Completeness Changed")));
    }
};

TEST_F(RuleFlowRuleStatusUiTest, FixingTheRuleShowsTheReadyToastForItsTime) {
    breakRule();
    makeEditor();
    ASSERT_TRUE(toast());
    EXPECT_EQ(toast()->style, RuleFlowRuleStatusToastStyle::incomplete);
    EXPECT_TRUE(toast()->message.startsWith(QStringLiteral("Rule won’t run: ")));
    EXPECT_EQ(flow().ruleStatusToast().closeButton(), nullptr);
    EXPECT_EQ(completenessEvents(), 0);
    // The toast and the overlay hold the whole message.
    const int messageWidth = flow().ruleStatusToast().message().sizeHint().width();
    EXPECT_GT(messageWidth, 100);
    EXPECT_GE(flow().ruleStatusToast().width(), messageWidth + 11 + 7 + 11);
    EXPECT_GE(flow().topLeadingOverlay().width(), flow().ruleStatusToast().width());

    fixRule();
    ASSERT_TRUE(toast());
    EXPECT_EQ(toast()->id(), QStringLiteral("complete:rule:Rule is ready to run.:1.8"));
    EXPECT_TRUE(flow().ruleStatusToast().isVisibleTo(editor));
    EXPECT_NE(flow().ruleStatusToast().closeButton(), nullptr);
    EXPECT_NE(flow().ruleStatusToast().progressBar(), nullptr);
    const TelemetryProperties event = only(QStringLiteral("Rule - Completeness Changed"));
    EXPECT_EQ(test::text(event, "from_status"), QStringLiteral("incomplete"));
    EXPECT_EQ(test::text(event, "to_status"), QStringLiteral("complete"));
    EXPECT_EQ(std::get<qint64>(event.value(QStringLiteral("node_count"))), 2);
    EXPECT_EQ(std::get<qint64>(event.value(QStringLiteral("action_node_count"))), 1);

    advance(1700ms);
    EXPECT_TRUE(toast());
    advance(200ms);
    EXPECT_FALSE(toast());
    // It slides away fading, then hides.
    EXPECT_TRUE(flow().ruleStatusToast().isVisibleTo(editor));
    advance(300ms);
    EXPECT_FALSE(flow().ruleStatusToast().isVisibleTo(editor));
}

TEST_F(RuleFlowRuleStatusUiTest, BreakingTheRuleReplacesTheReadyToastAtOnceAndKeepsIt) {
    breakRule();
    makeEditor();
    fixRule();
    ASSERT_EQ(toast()->style, RuleFlowRuleStatusToastStyle::complete);
    advance(500ms);
    breakRule();
    ASSERT_TRUE(toast());
    EXPECT_EQ(toast()->style, RuleFlowRuleStatusToastStyle::incomplete);
    advance(3000ms);
    ASSERT_TRUE(toast());
    EXPECT_EQ(toast()->style, RuleFlowRuleStatusToastStyle::incomplete);
    EXPECT_EQ(completenessEvents(), 2);

    // A second flip to valid restarts the time.
    fixRule();
    advance(1000ms);
    breakRule();
    fixRule();
    advance(1000ms);
    EXPECT_TRUE(toast());
    advance(900ms);
    EXPECT_FALSE(toast());
}

TEST_F(RuleFlowRuleStatusUiTest, ANodesToastOpensTheNodeAndARuleSwitchReportsNothing) {
    breakRule();
    makeEditor();
    ASSERT_TRUE(toast() && toast()->nodeID);
    EXPECT_EQ(*toast()->nodeID, uuid(500));
    RuleFlowRuleStatusToast& view = flow().ruleStatusToast();
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(5, 5));
    test::runQueuedCalls();
    EXPECT_EQ(test::text(only(QStringLiteral("Canvas - Click Validation Toast")), "node_id"),
              uuidText(uuid(500)));
    EXPECT_EQ(state().selectedNodeID(), uuid(500));

    clearTracked();
    editor->setRuleID(uuid(200));
    test::runQueuedCalls();
    EXPECT_FALSE(toast());
    EXPECT_EQ(completenessEvents(), 0);
}

TEST_F(RuleFlowRuleStatusUiTest, ATriggerThatCouldNotBeArmedSaysSoUntilItIsArmed) {
    const RuleTriggerArmingFailure refused{TriggerKeys::systemWake,
                                           QStringLiteral("wake_observer_registration_failed"),
                                           QStringLiteral("The wake observer could not be registered.")};
    const QString message =
        QStringLiteral("Rule won’t run: The wake observer could not be registered in “%1”.")
            .arg(stored().ruleData.title);
    makeEditor();
    EXPECT_FALSE(toast());
    statusStore.setTriggerFailures({{uuid(100), refused}});
    test::runQueuedCalls();
    ASSERT_TRUE(toast());
    EXPECT_EQ(toast()->style, RuleFlowRuleStatusToastStyle::incomplete);
    EXPECT_EQ(toast()->nodeID, uuid(101)) << "the trigger node";
    EXPECT_EQ(toast()->message, message);
    EXPECT_TRUE(flow().ruleStatusToast().isVisibleTo(editor));
    advance(3000ms);
    ASSERT_TRUE(toast()) << "it stays while the trigger is not armed";

    // Armed at last: the rule is ready.
    statusStore.setTriggerFailures({});
    test::runQueuedCalls();
    ASSERT_TRUE(toast());
    EXPECT_EQ(toast()->message, RuleFlowRuleStatus::kReadyMessage);

    // A rule made valid whose trigger still could not be armed is not called ready.
    breakRule();
    statusStore.setTriggerFailures({{uuid(100), refused}});
    fixRule();
    ASSERT_TRUE(toast());
    EXPECT_EQ(toast()->message, message);
    EXPECT_EQ(completenessEvents(), 2) << "completeness follows the validation alone";

    // Another rule opened with its trigger failing shows it at once.
    statusStore.setTriggerFailures({{uuid(200), refused}});
    editor->setRuleID(uuid(200));
    test::runQueuedCalls();
    ASSERT_TRUE(toast());
    EXPECT_EQ(toast()->nodeID, uuid(201));
}

TEST_F(RuleFlowRuleStatusUiTest, ARuleMadeValidIsCalledReadyOnlyOnceItsTriggerIsArmed) {
    const RuleTriggerArmingFailure refused{QStringLiteral("trigger.input.hot-key-pressed"),
                                           QStringLiteral("hotkey_registration_failed"),
                                           QStringLiteral("The global hotkey could not be registered.")};
    breakRule();
    makeEditor();
    QStringList shown;
    QObject::connect(&flow().ruleStatus(), &RuleFlowRuleStatus::toastChanged, editor,
                     [&] { shown.append(toast() ? toast()->message : QStringLiteral("<none>")); });

    // The desktop refuses the trigger: its reason is the first thing said, never "ready".
    fixRule(false);
    EXPECT_FALSE(toast()) << "the validation's reason is gone, nothing is claimed yet";
    statusStore.setTriggerFailures({{uuid(100), refused}});
    statusStore.announceTriggersArmed();
    test::runQueuedCalls();
    ASSERT_TRUE(toast());
    EXPECT_EQ(toast()->style, RuleFlowRuleStatusToastStyle::incomplete);
    EXPECT_FALSE(shown.contains(RuleFlowRuleStatus::kReadyMessage)) << shown.join(u'|').toStdString();

    // Armed: ready once the arming says so.
    breakRule();
    statusStore.setTriggerFailures({});
    test::runQueuedCalls();
    shown.clear();
    fixRule(false);
    EXPECT_FALSE(toast());
    statusStore.announceTriggersArmed();
    test::runQueuedCalls();
    ASSERT_TRUE(toast());
    EXPECT_EQ(toast()->message, RuleFlowRuleStatus::kReadyMessage);
    EXPECT_EQ(completenessEvents(), 3) << "completeness follows the validation alone";

    // A rule switched off is never armed: made valid, it is ready at once.
    AutomationRule off = stored();
    off.isEnabled = false;
    off.ruleData.children[0].children.push_back(test::action(500));
    store().ruleBinding(uuid(100))->set(off);
    settleValidation(false);
    off = test::validRule(100);
    off.isEnabled = false;
    store().ruleBinding(uuid(100))->set(off);
    settleValidation(true);
    ASSERT_TRUE(toast());
    EXPECT_EQ(toast()->message, RuleFlowRuleStatus::kReadyMessage);
}

TEST_F(RuleFlowRuleStatusUiTest, ScreenshotInspectingARunWithTheReadyToast) {
    new AppThemeRoot(window, nullptr, settings);
    UiEnvironment::followThemeRoot(window);
    breakRule();
    makeEditor();
    const QUuid run = QUuid::fromString(QStringLiteral("{BBBBBBBB-1111-4111-8111-111111111111}"));
    statusStore.beginExecution(uuid(100), run, harness.sim.clock.now(), {});
    RuleLoggerCompletedExecution completed;
    completed.ruleID = uuid(100);
    completed.executionID = run;
    completed.startedAt = harness.sim.clock.now();
    completed.completedAt = harness.sim.clock.now();
    completed.result = RuleLoggerExecutionResult::finished(
        RuleExecutionOutcome::succeeded(RuleLoggerReason(QStringLiteral("all_steps_completed"))), 1234);
    statusStore.storeCompletedExecution(completed, {});
    statusStore.removeActivity(uuid(100), run);
    statusStore.inspectLatestExecution(uuid(100));
    fixRule();
    ASSERT_TRUE(toast());
    ASSERT_EQ(toast()->style, RuleFlowRuleStatusToastStyle::complete);
    ASSERT_TRUE(flow().inspectionStatusBar().isVisibleTo(editor));
    EXPECT_EQ(flow().inspectionStatusBar().texts().last(), QStringLiteral("· 1234 ms"));
    for (const auto& [theme, palette] :
         {std::pair{"light", AppPalette::light()}, {"dark", AppPalette::dark()}}) {
        settings.setValue(QStringLiteral("appTheme"), QString::fromLatin1(theme));
        test::runQueuedCalls();
        ASSERT_EQ(appPaletteOf(editor).scheme, palette.scheme);
        ASSERT_TRUE(toast());
        test::saveWidgetScreenshot(*editor, QStringLiteral("rule_flow_inspecting_with_ready_toast_") + theme);
    }
}

TEST_F(RuleFlowRuleStatusUiTest, AMessagePastTwoLinesEndsInAnEllipsis) {
    RuleFlowToastMessage message;
    message.setMessage(QStringLiteral("**Short**"));
    EXPECT_EQ(message.shownText(), QStringLiteral("Short"));
    EXPECT_LT(message.sizeHint().width(), 100);
    message.setMessage(QStringLiteral("word ").repeated(200));
    EXPECT_TRUE(message.shownText().endsWith(QStringLiteral("…")));
    EXPECT_LE(message.sizeHint().width(), 520);
}

TEST_F(RuleFlowRuleStatusUiTest, APathInTheMessageNeverLeavesItsLeadingSlashBehind) {
    // Whatever falls at the end of the first line, no line ends in the slash that begins a path.
    RuleFlowToastMessage message;
    for (int words = 0; words < 60; ++words) {
        message.setMessage(QStringLiteral("Rule won’t run: ") + QStringLiteral("word ").repeated(words) +
                           QStringLiteral("the folder could not be found: /home/ada/Documents/Reports/2025"));
        const QStringList lines = message.shownLines();
        for (const QString& line : lines) {
            EXPECT_FALSE(line.trimmed() == u"/" || line.trimmed().endsWith(QStringLiteral(" /")))
                << words << " words: " << lines.join(QStringLiteral(" | ")).toStdString();
        }
        EXPECT_FALSE(message.shownText().contains(QChar(0x2060)));
    }
}

} // namespace
} // namespace mivo
