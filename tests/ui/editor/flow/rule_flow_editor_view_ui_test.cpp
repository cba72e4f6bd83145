#include "shared/localization.h"
#include "ui/canvas/rule_flow_canvas_tip.h"
#include "ui/canvas/rule_flow_node_button.h"
#include "ui/canvas/rule_flow_zoom_scroll_view.h"
#include "ui/editor/automation_editor_fixture.h"
#include "ui/editor/automation_editor_header.h"
#include "ui/editor/flow/rule_flow_editor_view.h"
#include "ui/editor/rule_title_field.h"
#include "widgets/controls/automation_link_button.h"

#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QTest>

namespace mivo {
namespace {

using namespace std::chrono_literals;
using test::uuid;

class RuleFlowEditorViewTest : public test::AutomationEditorFixture {
protected:
    RuleFlowEditorView& flow() { return editor->flowEditor(); }
    RuleFlowEditorController& controller() { return flow().controller(); }
    RuleFlowViewportState& viewport() { return controller().viewport(); }
    RuleFlowZoomScrollView& scrollView() { return flow().canvas().scrollView(); }

    /// A press, moves and a release on the canvas's viewport at `from`, moved by `by`.
    void drag(QPoint from, QList<QPoint> by) {
        QWidget* target = scrollView().viewport();
        QTest::mousePress(target, Qt::LeftButton, {}, from);
        QPoint last = from;
        for (const QPoint step : by) {
            last = from + step;
            QTest::mouseMove(target, last);
        }
        QTest::mouseRelease(target, Qt::LeftButton, {}, last);
    }
    /// A pinch step on the canvas (`magnification` + 1 times the zoom).
    void pinch(qreal magnification) {
        const QPointF at(300, 300);
        QNativeGestureEvent event(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, at, at,
                                  scrollView().viewport()->mapToGlobal(at), magnification, {});
        QCoreApplication::sendEvent(scrollView().viewport(), &event);
    }
    /// The editor on rule 100 with five actions side by side below its trigger: a drawing wider
    /// than the pane, which scrolls sideways.
    void makeWideEditor() {
        AutomationRule wide = stored();
        for (int id = 103; id <= 106; ++id) {
            wide.ruleData.children.push_back(test::action(id));
        }
        store().ruleBinding(uuid(100))->set(wide);
        makeEditor();
        ASSERT_GT(scrollView().documentSize().width(), scrollView().visibleSize().width() + 300);
    }
    /// A point of the viewport far from every card, the drawer and the help line.
    QPoint emptyCanvas() { return QPoint(20, scrollView().viewport()->height() - 20); }
    /// Clicks the middle of a node's card where the canvas shows it.
    void clickCard(QUuid nodeID) {
        const auto& canvas = flow().canvas().canvas();
        ASSERT_TRUE(canvas.card(nodeID));
        const QPoint centre = scrollView().mapFromScene(canvas.nodeFrames().value(nodeID).center());
        ASSERT_TRUE(scrollView().viewport()->rect().contains(centre));
        QTest::mouseClick(scrollView().viewport(), Qt::LeftButton, {}, centre);
    }
};

TEST_F(RuleFlowEditorViewTest, CardClicksSelectAndBringTheCardIntoViewBesideTheDrawer) {
    makeEditor();
    ASSERT_TRUE(viewport().nodeFrames().contains(uuid(101)));
    // The rule's first pass shows its cards as they are: nothing fades in, every card takes clicks.
    for (const QUuid id : {uuid(101), uuid(102)}) {
        EXPECT_FALSE(flow().canvas().canvas().slot(id)->appearance());
        EXPECT_EQ(flow().canvas().canvas().card(id)->effectiveOpacity(), 1);
    }

    // The first click: the drawer is opening, so the focus waits a turn and carries its shift.
    // The press takes the keyboard focus from the title on its way to the card.
    RuleTitleField& title = *editor->header().titleField();
    title.setFocused(true);
    clickCard(uuid(101));
    EXPECT_FALSE(title.isFocused());
    EXPECT_EQ(trackedNames(), (QStringList{QStringLiteral("Canvas - Click Rename Rule"),
                                           QStringLiteral("Canvas - Click Node"),
                                           QStringLiteral("Component Editor - Open")}));
    EXPECT_EQ(test::text(only(QStringLiteral("Canvas - Click Node")), "node_kind"), "trigger");
    EXPECT_TRUE(controller().retainsInspectorScrollSpace());
    EXPECT_FALSE(viewport().focusRequest());
    test::runQueuedCalls();
    EXPECT_EQ(state().selectedNodeID(), uuid(101));
    ASSERT_TRUE(viewport().focusRequest());
    EXPECT_EQ(viewport().focusRequest()->expectedViewportWidth, flow().width() - 290);
    EXPECT_EQ(viewport().focusRequest()->preferredViewportOriginShiftX, 145);
    // The drawing was placed in the sized pane after its first pass; the cards stay where they
    // are when the selection draws them again.
    for (const QUuid id : {uuid(101), uuid(102)}) {
        EXPECT_FALSE(flow().canvas().canvas().slot(id)->travel());
    }

    // Another card while the drawer is open: selected and focused at once, no shift.
    clickCard(uuid(102));
    EXPECT_EQ(state().selectedNodeID(), uuid(102));
    ASSERT_TRUE(viewport().focusRequest());
    EXPECT_EQ(viewport().focusRequest()->rect, viewport().nodeFrames().value(uuid(102)));
    EXPECT_EQ(viewport().focusRequest()->preferredViewportOriginShiftX, 0);

    // The empty canvas ends the selection with its event; then a click there does nothing.
    clearTracked();
    QTest::mouseClick(scrollView().viewport(), Qt::LeftButton, {}, emptyCanvas());
    EXPECT_FALSE(state().selectedNodeID());
    EXPECT_FALSE(viewport().focusRequest());
    const TelemetryProperties closed = only(QStringLiteral("Component Editor - Close"));
    EXPECT_EQ(test::text(closed, "input_method"), "canvas_click");
    EXPECT_EQ(std::get<qint64>(closed.value(QStringLiteral("component_count"))), 1);
    QTest::mouseClick(scrollView().viewport(), Qt::LeftButton, {}, emptyCanvas());
    EXPECT_EQ(trackedNames(), QStringList{QStringLiteral("Component Editor - Close")});
}

TEST_F(RuleFlowEditorViewTest, ADeferredFocusIsDroppedWhenTheSelectionMovedAndAnUnmeasuredCardClearsOne) {
    makeEditor();
    controller().handleNodeClick(uuid(101), 1000);
    controller().handleNodeClick(uuid(102), 1000);
    test::runQueuedCalls();
    EXPECT_EQ(state().selectedNodeID(), uuid(102));
    // The first click's request was dropped: the one applied is the second click's.
    ASSERT_TRUE(viewport().focusRequest());
    EXPECT_EQ(viewport().focusRequest()->id, viewport().focusRequestID());

    controller().handleNodeClick(uuid(999), 1000);
    EXPECT_FALSE(viewport().focusRequest());
}

TEST_F(RuleFlowEditorViewTest, DraggingTheEmptyCanvasPansAndReportsOnce) {
    makeWideEditor();
    scrollView().scrollImmediately(100, 0);
    clearTracked();

    // The open hand while the drag runs, the arrow after it.
    QWidget* target = scrollView().viewport();
    QTest::mousePress(target, Qt::LeftButton, {}, emptyCanvas());
    QTest::mouseMove(target, emptyCanvas() + QPoint(4, 0));
    EXPECT_TRUE(controller().interaction().isDragging());
    EXPECT_EQ(target->cursor().shape(), Qt::OpenHandCursor);
    QTest::mouseMove(target, emptyCanvas() + QPoint(10, 0));
    QTest::mouseRelease(target, Qt::LeftButton, {}, emptyCanvas() + QPoint(10, 0));
    EXPECT_EQ(scrollView().visibleOrigin(), QPointF(90, 0));
    EXPECT_EQ(trackedNames(), QStringList{QStringLiteral("Canvas - Pan")});
    EXPECT_EQ(test::text(only(QStringLiteral("Canvas - Pan")), "input_method"), "drag");
    EXPECT_FALSE(controller().interaction().isDragging());
    EXPECT_EQ(target->cursor().shape(), Qt::ArrowCursor);

    // At the edge nothing moves and nothing is reported.
    scrollView().scrollImmediately(0, 0);
    clearTracked();
    drag(emptyCanvas(), {QPoint(10, 10)});
    EXPECT_EQ(scrollView().visibleOrigin(), QPointF(0, 0));
    EXPECT_TRUE(trackedNames().isEmpty());
}

TEST_F(RuleFlowEditorViewTest, TheSelectionEndsWhenItsNodeIsDeletedButNotWhenItIsRenamed) {
    makeEditor();
    controller().handleNodeClick(uuid(102), 1000);
    test::runQueuedCalls();
    ASSERT_EQ(state().selectedNodeID(), uuid(102));

    AutomationRule renamed = stored();
    renamed.ruleData.children[0].title = QStringLiteral("Wait a bit");
    store().ruleBinding(uuid(100))->set(renamed);
    EXPECT_EQ(state().selectedNodeID(), uuid(102));
    EXPECT_TRUE(viewport().focusRequest());

    AutomationRule deleted = stored();
    deleted.ruleData.children.clear();
    store().ruleBinding(uuid(100))->set(deleted);
    EXPECT_FALSE(state().selectedNodeID());
    EXPECT_FALSE(viewport().focusRequest());
}

TEST_F(RuleFlowEditorViewTest, ClosingTheDrawerScrollsBackByItsShiftThenGivesTheRoomUp) {
    // A document that can stand at x = 300 with the drawer's room and without it.
    makeWideEditor();
    struct Case {
        qreal originX;
        qreal expected;
    };
    for (const Case c : {Case{300, 180}, Case{80, 0}}) {
        clickCard(uuid(101));
        test::runQueuedCalls();
        ASSERT_TRUE(state().isDrawerOpen());
        const qreal reservedWidth = scrollView().documentSize().width();
        scrollView().scrollImmediately(c.originX, 0);
        scrollView().inspectorOriginShiftX = 120;
        ASSERT_EQ(scrollView().visibleOrigin().x(), c.originX);

        state().closeComponentEditor(QStringLiteral("click"));
        EXPECT_DOUBLE_EQ(scrollView().visibleOrigin().x(), c.expected) << c.originX;
        EXPECT_EQ(scrollView().inspectorOriginShiftX, 0);
        // The room stays while the drawing slides back, so the document does not shrink under it.
        EXPECT_TRUE(controller().retainsInspectorScrollSpace());
        EXPECT_EQ(scrollView().documentSize().width(), reservedWidth);
        QVariantAnimation* slide = scrollView().viewportTransition();
        ASSERT_TRUE(slide);
        slide->setCurrentTime(slide->duration());
        test::runQueuedCalls();
        EXPECT_FALSE(controller().retainsInspectorScrollSpace()) << c.originX;
        EXPECT_EQ(scrollView().documentSize().width(), reservedWidth - 290);
        EXPECT_DOUBLE_EQ(scrollView().visibleOrigin().x(), c.expected);
    }
}

TEST_F(RuleFlowEditorViewTest, TheHelpLineNamesTheZoomThisDesktopHasInBothLanguages) {
    const struct {
        const char* code;
        const char* hint;
    } languages[] = {{"en", "Click a node to edit · Ctrl+scroll to zoom · Drag to move"},
                     {"zh-Hans", "点击节点进行编辑 · 按住 Ctrl 滚动以缩放 · 拖动以移动"}};
    for (const auto& [code, hint] : languages) {
        MemorySettings language;
        language.setValue(QStringLiteral("appLanguage"), QString::fromUtf8(code));
        installLocalizationSettings(&language);
        delete std::exchange(editor, nullptr);
        makeEditor();
        const QString shown = flow().helpTip().hintLabel()->text();
        installLocalizationSettings(nullptr);
        EXPECT_EQ(shown, QString::fromUtf8(hint)) << code;
    }
}

TEST_F(RuleFlowEditorViewTest, TheHelpLineResetsMovesWithTheDrawerAndIsDismissedForGood) {
    makeEditor();
    RuleFlowCanvasTip& help = flow().helpTip();
    EXPECT_EQ(flow().tipTrailingInset(), 22);
    const int restingRight = help.geometry().right();

    state().openComponentEditor(uuid(101), QStringLiteral("canvas_node"));
    test::runQueuedCalls();
    flow().tipAnimation().setCurrentTime(flow().tipAnimation().duration());
    EXPECT_EQ(flow().tipTrailingInset(), 312);
    EXPECT_EQ(restingRight - help.geometry().right(), 290);
    EXPECT_FALSE(help.isHintShown());
    state().closeComponentEditor(QStringLiteral("click"));
    EXPECT_TRUE(help.isHintShown());

    scrollView().applyZoomScale(std::nullopt, 1.4);
    clearTracked();
    QTest::mouseClick(help.resetButton(), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(scrollView().zoomScale(), 1.0);
    EXPECT_EQ(scrollView().visibleOrigin(), QPointF(0, 0));
    EXPECT_EQ(trackedNames(), QStringList{QStringLiteral("Canvas - Click Reset Viewport")});

    // A pinch back to where it started reports nothing; a real change does, once it has ended.
    clearTracked();
    pinch(0.2);
    pinch(1 / 1.2 - 1);
    harness.advance(300ms);
    EXPECT_TRUE(trackedNames().isEmpty());
    pinch(0.5);
    EXPECT_TRUE(trackedNames().isEmpty());
    harness.advance(300ms);
    const TelemetryProperties zoomed = only(QStringLiteral("Canvas - Zoom"));
    EXPECT_EQ(test::text(zoomed, "input_method"), "gesture");
    EXPECT_DOUBLE_EQ(std::get<double>(zoomed.value(QStringLiteral("to_scale"))), 1.5);

    QTest::mouseClick(help.gotItButton(), Qt::LeftButton);
    EXPECT_EQ(test::text(only(QStringLiteral("Canvas - Click Dismiss Help Tip")), "rule_id"),
              uuidText(uuid(100)));
    EXPECT_FALSE(help.isHintShown());
    EXPECT_TRUE(settings.boolValue(RuleFlowCanvasTip::dismissalKey));
}

} // namespace
} // namespace mivo
