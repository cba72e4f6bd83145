#include "canvas_test_support.h"
#include "ui/canvas/rule_flow_add_node_controls.h"
#include "ui/canvas/rule_flow_canvas.h"
#include "ui/canvas/rule_flow_canvas_tip.h"
#include "ui/canvas/rule_flow_zoom_scroll_view.h"
#include "ui/editor/automation_editor_fixture.h"
#include "ui/editor/flow/rule_flow_editor_view.h"

#include <QGraphicsScene>

namespace mivo {
namespace {

using test::uuid;

/// The editor pane in a window that the user resizes: the pane takes the window's height and
/// all its width beside the stand-in sidebar.
class CanvasWindowResizeTest : public test::AutomationEditorFixture {
protected:
    static constexpr int sidebarWidth = 260;

    RuleFlowEditorView& flow() { return editor->flowEditor(); }
    RuleFlowZoomScrollView& scrollView() { return flow().canvas().scrollView(); }
    RuleFlowCanvas& drawing() { return flow().canvas().canvas(); }

    /// The editor on rule 100 with `root` as its tree.
    void showTree(RuleNode root) {
        AutomationRule rule = stored();
        rule.ruleData = std::move(root);
        store().ruleBinding(uuid(100))->set(rule);
        makeEditor();
        // A pane made in the window already shown is shown by hand.
        editor->show();
        test::runQueuedCalls();
    }
    void resizeWindow(QSize size) {
        window.resize(size);
        probe->setGeometry(0, 0, sidebarWidth, size.height());
        editor->setGeometry(sidebarWidth, 0, size.width() - sidebarWidth, size.height());
        test::runQueuedCalls();
    }
    /// Where the flow editor shows a rectangle of the scene.
    QRectF inFlow(const QRectF& sceneRect) {
        const QPoint viewport = scrollView().viewport()->mapTo(&flow(), QPoint(0, 0));
        return scrollView().viewportTransform().mapRect(sceneRect).translated(viewport);
    }
    /// The canvas's visible area in the flow editor.
    QRectF visibleArea() {
        return QRectF(
            QRect(scrollView().viewport()->mapTo(&flow(), QPoint(0, 0)), scrollView().viewport()->size()));
    }
    /// Every control the canvas shows, by name, in the scene: the cards and the "Add Node" labels.
    QList<std::pair<QString, QRectF>> controls() {
        QList<std::pair<QString, QRectF>> found;
        const RuleFlowNodeFrames frames = drawing().nodeFrames();
        for (auto frame = frames.begin(); frame != frames.end(); ++frame) {
            found.append({QStringLiteral("card ") + frame.key().toString(), frame.value()});
        }
        for (QGraphicsItem* item : scrollView().scene()->items()) {
            if (auto* add = dynamic_cast<RuleFlowAddNodeControlItem*>(item); add && add->isVisible()) {
                found.append({QStringLiteral("Add Node"), add->mapRectToScene(add->labelRect())});
            }
        }
        return found;
    }
};

/// A trigger with `count` actions side by side below it.
RuleNode rowOfActions(int count) {
    std::vector<RuleNode> children;
    for (int i = 0; i < count; ++i) {
        children.push_back(test::action(110 + i));
    }
    return test::trigger(101, std::move(children));
}

TEST_F(CanvasWindowResizeTest, TheFlowIsPlacedForTheWindowAfterEveryResize) {
    // The stored rule (a trigger over one action) fits every window; three actions side by side
    // fit the large window only.
    const std::pair<const char*, RuleNode> trees[] = {{"trigger and action", stored().ruleData},
                                                      {"three actions", rowOfActions(3)}};
    const QSize sizes[] = {{1600, 975}, {760, 520}, {1600, 975}, {1100, 720}, {760, 520}};
    for (const auto& [name, tree] : trees) {
        SCOPED_TRACE(name);
        showTree(tree);
        const qreal contentWidth = drawing().contentSize().width();
        const qreal drawingWidth = drawing().drawingWidth();
        bool fitted = false;
        bool overflowed = false;
        for (const QSize size : sizes) {
            SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height());
            resizeWindow(size);
            scrollView().scrollImmediately(0, 0);
            const qreal visible = scrollView().visibleSize().width();
            ASSERT_EQ(visible, size.width() - sidebarWidth);
            // The document: the drawing with its margins, at least as wide as the viewport, and the
            // drawing centred in it when narrower.
            EXPECT_NEAR(scrollView().documentSize().width(), std::max(contentWidth, visible - 24) + 24, 0.5);
            const qreal leading = 12 + std::max(0.0, (visible - 24 - contentWidth) / 2) + 56;
            const QRectF shown = inFlow(drawing().sceneBoundingRect());
            EXPECT_NEAR(shown.left(), leading, 1);
            EXPECT_NEAR(shown.top(), 68, 1);
            const bool fits = contentWidth <= visible - 24;
            fitted = fitted || fits;
            overflowed = overflowed || !fits;
            if (fits) {
                EXPECT_NEAR(shown.left() + drawingWidth / 2, visible / 2, 1) << "centred";
            }
            // Every card can be scrolled wholly into view, with the margins beside it.
            for (const auto& [control, rect] : controls()) {
                if (control.startsWith(QStringLiteral("card"))) {
                    EXPECT_GE(rect.left(), 12 + 56 - 0.5) << control.toStdString();
                    EXPECT_LE(rect.right(), scrollView().documentSize().width() - 12 - 56 + 0.5)
                        << control.toStdString();
                    if (fits) {
                        EXPECT_TRUE(visibleArea().contains(inFlow(rect))) << control.toStdString();
                    }
                }
            }
        }
        EXPECT_TRUE(fitted);
        if (std::string_view(name) == "three actions") {
            EXPECT_TRUE(overflowed) << "the small window must be narrower than this drawing";
        }
        delete std::exchange(editor, nullptr);
    }
}

TEST_F(CanvasWindowResizeTest, TheHelpLineNeverCoversAControl) {
    // A chain taller than either window, so cards pass the foot of the canvas at every scroll.
    showTree(test::canvasChain(9));
    for (const QSize size : {QSize(760, 520), QSize(1600, 975), QSize(760, 520)}) {
        resizeWindow(size);
        for (const bool selected : {false, true}) {
            if (selected) {
                // The drawer opens: the hint goes, "Reset" stays while the canvas is moved.
                flow().controller().handleNodeClick(drawing().rule().ruleData.id, flow().width());
                test::runQueuedCalls();
            }
            const qreal range = scrollView().documentSize().height() - scrollView().visibleSize().height();
            ASSERT_GT(range, 100) << "the drawing is taller than the canvas";
            for (const qreal y : {0.0, range / 2, range}) {
                SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height() << " selected "
                                                << selected << " at y " << y);
                scrollView().scrollImmediately(0, y);
                test::runQueuedCalls();
                const QRectF tip = flow().helpTip().geometry();
                ASSERT_EQ(flow().helpTip().isResetShown(), y > 0);
                if (!flow().helpTip().isHintShown() && !flow().helpTip().isResetShown()) {
                    continue;
                }
                ASSERT_FALSE(tip.isEmpty());
                EXPECT_TRUE(QRectF(flow().rect()).contains(tip)) << "inside the editor";
                EXPECT_FALSE(tip.intersects(flow().topLeadingOverlay().geometry()));
                for (const auto& [control, rect] : controls()) {
                    const QRectF shown = inFlow(rect).intersected(visibleArea());
                    EXPECT_FALSE(shown.intersects(tip)) << control.toStdString();
                }
            }
        }
        flow().controller().closeComponentEditor(std::nullopt);
        test::runQueuedCalls();
    }
}

} // namespace
} // namespace mivo
