#include "engine/status/rule_execution_status_store.h"
#include "ui/editor/automation_editor_fixture.h"
#include "ui/editor/flow/rule_flow_editor_view.h"
#include "ui/editor/flow/rule_flow_rule_status_toast.h"
#include "widgets/controls/app_toast_view.h"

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
    void fixRule() {
        store().ruleBinding(uuid(100))->set(test::validRule(100));
        settleValidation(true);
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

TEST_F(RuleFlowRuleStatusUiTest, AMessagePastTwoLinesEndsInAnEllipsis) {
    RuleFlowToastMessage message;
    message.setMessage(QStringLiteral("**Short**"));
    EXPECT_EQ(message.shownText(), QStringLiteral("Short"));
    EXPECT_LT(message.sizeHint().width(), 100);
    message.setMessage(QStringLiteral("word ").repeated(200));
    EXPECT_TRUE(message.shownText().endsWith(QStringLiteral("…")));
    EXPECT_LE(message.sizeHint().width(), 520);
}

} // namespace
} // namespace mivo
