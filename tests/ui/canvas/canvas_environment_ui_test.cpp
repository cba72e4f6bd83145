#include "../../widgets/environment/ui_environment_listener.h"
#include "canvas_test_support.h"
#include "engine/status/rule_execution_canvas_snapshot.h"
#include "ui/canvas/rule_flow_styles.h"

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPainter>

namespace mivo::test {
namespace {

using Listener = UiEnvironmentListener;

void expectCanvasDefaults(const UiEnvironment& environment) {
    EXPECT_EQ(environment.ruleFlowRootNode(), nullptr);
    EXPECT_EQ(environment.ruleFlowValueDisplayContext(), RuleValueDisplayContext::empty());
    EXPECT_EQ(environment.ruleFlowZoomScale(), 1);
    EXPECT_EQ(environment.ruleFlowVisualZoomScale(), 1);
    EXPECT_FALSE(environment.ruleExecutionItemStatusSnapshot());
    EXPECT_EQ(environment.ruleExecutionCanvasSnapshot(), nullptr);
    EXPECT_EQ(environment.ruleNodeEditorDismissalGeneration(), 0);
}

TEST(CanvasEnvironment, OutsideARuleEditorEveryKeyHasItsDefault) {
    QWidget widget;
    expectCanvasDefaults(UiEnvironment::of(&widget));
    // An item of a scene no view shows, and one of a scene a plain view shows.
    QGraphicsScene scene;
    auto* item = scene.addRect(0, 0, 10, 10);
    expectCanvasDefaults(RuleFlowStyles::environmentOf(*item));
    QGraphicsView view(&scene);
    expectCanvasDefaults(RuleFlowStyles::environmentOf(*item));
}

TEST(CanvasEnvironment, SubtreesKeepTheirOwnKeysAndItemsReadTheirView) {
    QWidget editor;
    auto* canvas = new Listener(&editor);
    auto* view = new QGraphicsView(canvas);
    QGraphicsScene scene;
    view->setScene(&scene);
    auto* item = scene.addRect(0, 0, 10, 10);

    auto root = std::make_shared<const RuleNode>(canvasNode(RuleNodeKind::trigger, {leafAction()}));
    RuleExecutionItemStatusSnapshot statuses;
    statuses.itemStatuses.insert(RuleExecutionItemID{root->id, QUuid::createUuid()},
                                 RuleExecutionItemStatus::failed);
    auto run = std::make_shared<const RuleExecutionCanvasSnapshot>();
    UiEnvironment::set(editor, UiEnvironment::of(&editor)
                                   .withRuleFlowRootNode(root)
                                   .withRuleExecutionItemStatusSnapshot(statuses)
                                   .withRuleExecutionCanvasSnapshot(run)
                                   .withRuleNodeEditorDismissalGeneration(2));
    UiEnvironment::set(*canvas,
                       UiEnvironment::of(canvas).withRuleFlowZoomScale(1.4).withRuleFlowVisualZoomScale(0.5));

    UiEnvironment seen = RuleFlowStyles::environmentOf(*item);
    EXPECT_EQ(seen.ruleFlowRootNode(), root);
    EXPECT_EQ(seen.ruleExecutionItemStatusSnapshot(), statuses);
    EXPECT_EQ(seen.ruleExecutionCanvasSnapshot(), run);
    EXPECT_EQ(seen.ruleNodeEditorDismissalGeneration(), 2);
    EXPECT_EQ(seen.ruleFlowZoomScale(), 1.4);
    EXPECT_EQ(seen.ruleFlowVisualZoomScale(), 0.5);

    // An equal tree in a new value is no change; a different one reaches the canvas, which
    // keeps its own scales.
    UiEnvironment::set(
        editor, UiEnvironment::of(&editor).withRuleFlowRootNode(std::make_shared<const RuleNode>(*root)));
    EXPECT_EQ(canvas->changes, 0);
    auto renamed = std::make_shared<RuleNode>(*root);
    renamed->title = QStringLiteral("When");
    RuleValueDisplayContext context;
    context.currentRuleID = QUuid::createUuid();
    UiEnvironment::set(editor, UiEnvironment::of(&editor)
                                   .withRuleFlowRootNode(renamed)
                                   .withRuleFlowValueDisplayContext(context)
                                   .withRuleNodeEditorDismissalGeneration(3));
    EXPECT_EQ(canvas->changes, 1);
    seen = RuleFlowStyles::environmentOf(*item);
    EXPECT_EQ(seen.ruleFlowRootNode()->title, QStringLiteral("When"));
    EXPECT_EQ(seen.ruleFlowValueDisplayContext(), context);
    EXPECT_EQ(seen.ruleNodeEditorDismissalGeneration(), 3);
    EXPECT_EQ(seen.ruleFlowZoomScale(), 1.4);
}

TEST(CanvasStyles, FrameReportsCombineWithTheLaterFrameWinning) {
    const QUuid a = QUuid::createUuid();
    const QUuid b = QUuid::createUuid();
    RuleFlowNodeFrames combined{{a, QRectF(0, 0, 260, 80)}};
    RuleFlowStyles::combineNodeFrames(combined, {{a, QRectF(10, 0, 260, 90)}, {b, QRectF(300, 0, 260, 80)}});
    EXPECT_EQ(combined, (RuleFlowNodeFrames{{a, QRectF(10, 0, 260, 90)}, {b, QRectF(300, 0, 260, 80)}}));
}

TEST(CanvasStyles, BackgroundShapeAndMarkerLineUp) {
    const AppPalette palette = AppPalette::dark();
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        RuleFlowStyles::paintGridBackground(painter, QRectF(0, 0, 4, 4), palette);
    }
    EXPECT_EQ(image.pixelColor(2, 2), palette.canvasBackground);

    const QPainterPath card = RuleFlowStyles::nodeBackgroundPath(QRectF(0, 0, 260, 80));
    EXPECT_EQ(card.boundingRect(), QRectF(0, 0, 260, 80));
    EXPECT_FALSE(card.contains(QPointF(1, 1)));
    EXPECT_TRUE(card.contains(QPointF(12, 1)));

    EXPECT_EQ(RuleFlowStyles::previewMarkerTop(11, 8.5, 40), 3);
    EXPECT_EQ(RuleFlowStyles::previewMarkerTop(10, std::nullopt, 40), 15);
}

} // namespace
} // namespace mivo::test
