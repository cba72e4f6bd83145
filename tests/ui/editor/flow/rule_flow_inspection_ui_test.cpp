#include "engine/status/rule_execution_status_store.h"
#include "ui/editor/automation_editor_fixture.h"
#include "ui/editor/flow/rule_execution_inspection_views.h"
#include "ui/editor/flow/rule_flow_editor_view.h"
#include "widgets/controls/automation_link_button.h"
#include "widgets/controls/slide_fade_transition.h"
#include "widgets/environment/rule_flow_animation.h"
#include "widgets/theme/app_palette.h"

#include <QTest>

namespace mivo {
namespace {

using test::uuid;

class RuleFlowInspectionTest : public test::AutomationEditorFixture {
protected:
    RuleFlowEditorView& flow() { return editor->flowEditor(); }
    RuleExecutionInspectEntry& entry() { return flow().inspectEntry(); }
    RuleExecutionInspectionStatus& bar() { return flow().inspectionStatusBar(); }
    static void click(QWidget& widget) {
        QTest::mouseClick(&widget, Qt::LeftButton, {}, QPoint(widget.width() / 2, widget.height() / 2));
        test::runQueuedCalls();
    }
    void finish(QUuid rule, QUuid execution, RuleExecutionOutcome outcome, qint64 duration) {
        RuleLoggerCompletedExecution completed;
        completed.ruleID = rule;
        completed.executionID = execution;
        completed.startedAt = harness.sim.clock.now();
        completed.completedAt = harness.sim.clock.now();
        completed.result = RuleLoggerExecutionResult::finished(std::move(outcome), duration);
        statusStore.storeCompletedExecution(completed, {});
        statusStore.removeActivity(rule, execution);
        test::runQueuedCalls();
    }
    /// Lets the overlay's elements finish coming and going.
    void finishTransitions() { harness.advance(ruleFlowEaseOutDuration); }
    QUuid run = QUuid::fromString(QStringLiteral("{BBBBBBBB-1111-4111-8111-111111111111}"));
};

TEST(RuleExecutionInspectionStatusTest, TheBarShowsTextDurationAndTheLinksItsRunAllows) {
    RuleExecutionInspectionStatus bar({[] {},
                                       [] {
                                       }});
    RuleFlowEditorInspectionStatus status;
    status.presentation = {RuleExecutionStatusKey::running, QStringLiteral("Running"),
                           RuleExecutionStatusSymbolStyle::standard()};
    status.isRunning = true;
    bar.setStatus(status);
    EXPECT_EQ(bar.texts(), QStringList{QStringLiteral("Running")});
    ASSERT_NE(bar.stopLink(), nullptr);
    const QColor danger = defaultAppPalette().dangerForeground;
    EXPECT_EQ(bar.stopLink()->configuration().foregroundColor, danger);
    EXPECT_EQ(bar.stopLink()->configuration().hoverColor, brightenedColor(danger, 0.18));
    EXPECT_NEAR(brightenedColor(QColor::fromRgbF(0.9f, 0.2f, 0.1f), 0.18).redF(), 1.0, 1e-6);
    EXPECT_NEAR(brightenedColor(QColor::fromRgbF(0.9f, 0.2f, 0.1f), 0.18).greenF(), 0.38, 1e-3);

    for (const auto& [duration, text] : std::vector<std::pair<qint64, QString>>{
             {-5, QStringLiteral("· 0 ms")}, {1234, QStringLiteral("· 1234 ms")}}) {
        status.presentation = {RuleExecutionStatusKey::succeeded, QStringLiteral("Succeeded"),
                               RuleExecutionStatusSymbolStyle::standard()};
        status.isRunning = false;
        status.durationMilliseconds = duration;
        bar.setStatus(status);
        EXPECT_EQ(bar.texts(), (QStringList{QStringLiteral("Succeeded"), text}));
        EXPECT_EQ(bar.stopLink(), nullptr);
        EXPECT_NE(bar.exitLink(), nullptr);
    }
    status.presentation.key = RuleExecutionStatusKey::completedWithErrors;
    status.durationMilliseconds.reset();
    bar.setStatus(status);
    EXPECT_EQ(bar.iconColor(), defaultAppPalette().executionCompletedWithErrorsForeground);
}

TEST_F(RuleFlowInspectionTest, ARuleThatNeverRanOffersTheEntryAndInspectsTheIdleLine) {
    makeEditor();
    ASSERT_TRUE(entry().isVisibleTo(editor));
    EXPECT_FALSE(bar().isVisibleTo(editor));
    click(*entry().link());
    const TelemetryProperties properties = only(QStringLiteral("Canvas - Click Inspect Mode"));
    EXPECT_EQ(test::text(properties, "entry_point"), QStringLiteral("canvas_button"));
    EXPECT_FALSE(properties.contains(QStringLiteral("execution_id")));
    ASSERT_TRUE(bar().isVisibleTo(editor));
    // The bar slides down from the top edge fading in while the entry goes the other way.
    harness.advance(std::chrono::milliseconds(48));
    const qreal coming = flow().inspectionStatusBarTransition().progress();
    EXPECT_GT(coming, 0);
    EXPECT_LT(coming, 1);
    EXPECT_NEAR(flow().inspectEntryTransition().progress(), 1 - coming, 0.01);
    EXPECT_TRUE(entry().isVisibleTo(editor));
    ASSERT_NE(bar().graphicsEffect(), nullptr);
    EXPECT_LT(bar().y() + bar().height(), flow().topLeadingOverlay().height());
    finishTransitions();
    EXPECT_EQ(bar().graphicsEffect(), nullptr);
    EXPECT_FALSE(entry().isVisibleTo(editor));
    EXPECT_EQ(bar().texts(), QStringList{QStringLiteral("Trigger this rule to inspect its execution")});
    EXPECT_EQ(bar().stopLink(), nullptr);

    AutomationRule disabled = stored();
    disabled.isEnabled = false;
    store().ruleBinding(uuid(100))->set(disabled);
    harness.advance(std::chrono::seconds(1));
    test::runQueuedCalls();
    EXPECT_EQ(bar().texts(), QStringList{QStringLiteral("This Rule is disabled and won’t trigger")});
}

TEST_F(RuleFlowInspectionTest, ALiveRunCanBeStoppedAndAFinishedOneShowsItsDurationOnlyOnSuccess) {
    makeEditor();
    statusStore.beginExecution(uuid(100), run, harness.sim.clock.now(), {});
    statusStore.inspectLatestExecution(uuid(100));
    test::runQueuedCalls();
    ASSERT_TRUE(flow().inspectionStatus());
    EXPECT_TRUE(flow().inspectionStatus()->isRunning);
    ASSERT_NE(bar().stopLink(), nullptr);
    click(*bar().stopLink());
    EXPECT_EQ(test::text(only(QStringLiteral("Canvas - Click Stop Execution")), "execution_id"),
              uuidText(run));
    EXPECT_EQ(cancelled, QList<QUuid>{run});

    finish(uuid(100), run,
           RuleExecutionOutcome::succeeded(RuleLoggerReason(QStringLiteral("all_steps_completed"))), 1234);
    EXPECT_EQ(bar().texts().size(), 2);
    EXPECT_EQ(bar().texts().last(), QStringLiteral("· 1234 ms"));
    EXPECT_EQ(bar().stopLink(), nullptr);

    const QUuid second = QUuid::fromString(QStringLiteral("{CCCCCCCC-1111-4111-8111-111111111111}"));
    harness.advance(std::chrono::seconds(1));
    statusStore.beginExecution(uuid(100), second, harness.sim.clock.now(), {});
    finish(uuid(100), second,
           RuleExecutionOutcome::completedWithErrors(RuleLoggerReason(QStringLiteral("all_steps_completed"))),
           99);
    statusStore.inspectLatestExecution(uuid(100));
    test::runQueuedCalls();
    ASSERT_TRUE(flow().inspectionStatus());
    EXPECT_EQ(flow().inspectionStatus()->executionID, second);
    EXPECT_EQ(bar().texts().size(), 1);

    click(*bar().exitLink());
    const TelemetryProperties exit = only(QStringLiteral("Canvas - Exit Inspect"));
    EXPECT_EQ(test::text(exit, "input_method"), QStringLiteral("click"));
    EXPECT_EQ(test::text(exit, "execution_id"), uuidText(second));
    EXPECT_FALSE(statusStore.inspection());
    EXPECT_TRUE(entry().isVisibleTo(editor));
}

TEST_F(RuleFlowInspectionTest, AnInvalidRuleHidesTheLineAndAnotherRulesInspectionLeavesTheEntry) {
    makeEditor();
    statusStore.inspectLatestExecution(uuid(100));
    test::runQueuedCalls();
    ASSERT_TRUE(bar().isVisibleTo(editor));
    AutomationRule invalid = stored();
    invalid.ruleData.children[0].children.push_back(test::action(500));
    store().ruleBinding(uuid(100))->set(invalid);
    harness.advance(std::chrono::seconds(1));
    test::runQueuedCalls();
    finishTransitions();
    EXPECT_FALSE(bar().isVisibleTo(editor));
    EXPECT_FALSE(entry().isVisibleTo(editor));

    clearTracked();
    store().ruleBinding(uuid(100))->set(test::validRule(100));
    harness.advance(std::chrono::seconds(1));
    test::runQueuedCalls();
    EXPECT_TRUE(bar().isVisibleTo(editor));
    EXPECT_FALSE(trackedNames().contains(QStringLiteral("Canvas - Click Inspect Mode")));

    // While rule 200 is inspected, rule 100's editor offers its own entry.
    statusStore.inspectLatestExecution(uuid(200));
    test::runQueuedCalls();
    finishTransitions();
    EXPECT_TRUE(entry().isVisibleTo(editor));
    EXPECT_FALSE(bar().isVisibleTo(editor));
}

} // namespace
} // namespace mivo
