// The flow canvas drawing a generated rule of 1,001 nodes (twenty condition branches of seven
// action chains, 1–3 instances per node, every instance shown as a line of text) in a
// 1400 × 900 view.
//
// BM_CanvasDrawingLayoutPass: one layout pass with every measurement cached, every card, row,
//   connector and add control placed again (what a selection change or a run update costs).
// BM_CanvasDrawingPaint/100 and /55: one paint of the whole viewport at zoom 1 and at 0.55, as
//   the screen gets it (the viewport's paint event).
// BM_CanvasDrawingRender/100 and /55: the same area through `QGraphicsView::render`.
// BM_CanvasDrawingEditLayout: the layout after a one-node edit: the measurement keys hold the
//   root's tree digest, so every card is measured again (row texts are kept when unchanged).

#include "ui/canvas/rule_flow_canvas.h"
#include "ui/canvas/rule_flow_node_measurement_cache.h"

#include <QCoreApplication>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPainter>
#include <QPixmap>
#include <array>
#include <benchmark/benchmark.h>

namespace mivo {
namespace {

int instanceSeed = 0;

RuleNode drawingNode(RuleNodeKind kind, std::vector<RuleNode> children) {
    RuleNode node;
    node.id = QUuid::createUuid();
    node.kind = kind;
    node.title =
        kind == RuleNodeKind::condition ? QStringLiteral("If the battery is low") : QStringLiteral("Notify");
    node.children = std::move(children);
    const int instances = 1 + (instanceSeed++ % 3);
    for (int i = 0; i < instances; ++i) {
        node.instances.push_back(RuleComponentInstance{
            QUuid::createUuid(), RuleComponentKey(QStringLiteral("action.notify")), {}});
    }
    return node;
}

RuleNode generatedRule() {
    std::vector<RuleNode> branches;
    for (int b = 0; b < 20; ++b) {
        std::vector<RuleNode> chains;
        for (int c = 0; c < 7; ++c) {
            RuleNode chain = drawingNode(RuleNodeKind::action, {});
            for (int depth = 0; depth < 6; ++depth) {
                chain = drawingNode(RuleNodeKind::action, {chain});
            }
            chains.push_back(chain);
        }
        branches.push_back(drawingNode(RuleNodeKind::condition, std::move(chains)));
    }
    return drawingNode(RuleNodeKind::trigger, std::move(branches));
}

struct DrawingHarness {
    DrawingHarness() {
        // As the zoom canvas sets its scene up.
        scene.setItemIndexMethod(QGraphicsScene::NoIndex);
        canvas = new RuleFlowCanvas(RuleFlowCanvas::Services{nullptr, nullptr, &cache, nullptr});
        scene.addItem(canvas);
        rule.id = QUuid::createUuid();
        rule.ruleData = generatedRule();
        canvas->setRule(rule);
        canvas->setPos(56, 68);
        scene.setSceneRect(QRectF(QPointF(0, 0), canvas->contentSize() + QSizeF(0, 164)));
        view.setScene(&scene);
        view.resize(1400, 900);
        view.show();
        // The middle of the drawing, where the cards are.
        view.centerOn(canvas->mapToScene(QPointF(canvas->drawingWidth() / 2, 450)));
        QCoreApplication::processEvents();
    }

    RuleFlowNodeMeasurementCache cache{[](const RuleNode& node, const RuleNode*,
                                          const RuleValueDisplayContext&) {
        RuleFlowPreviewPresentations presentations;
        for (const RuleComponentInstance& instance : node.instances) {
            presentations.insert(instance.id,
                                 RuleComponentPreviewPresentation{RuleComponentPreviewPresentation::Text{
                                     QStringLiteral("Show the notification “Build finished” with a sound"),
                                     true, std::nullopt}});
        }
        return presentations;
    }};
    QGraphicsScene scene;
    QGraphicsView view;
    RuleFlowCanvas* canvas = nullptr;
    AutomationRule rule;
};

void BM_CanvasDrawingLayoutPass(benchmark::State& state) {
    DrawingHarness harness;
    // Selecting another card places everything again from the cached measurements; setting a
    // value the canvas already holds would place nothing.
    const std::array<QUuid, 2> selections{harness.rule.ruleData.children.front().id,
                                          harness.rule.ruleData.children.back().id};
    int passes = 0;
    QObject::connect(harness.canvas, &RuleFlowCanvas::layoutChanged, [&passes] { ++passes; });
    const int measuredBefore = harness.cache.measureCount();
    int iteration = 0;
    for (auto _ : state) {
        harness.canvas->setSelectedNodeID(selections[iteration++ % 2]);
    }
    if (passes != iteration) {
        state.SkipWithError("a selection change did not lay the canvas out");
    }
    if (harness.cache.measureCount() != measuredBefore) {
        state.SkipWithError("a selection change measured cards again");
    }
    state.counters["passes"] = passes;
}
BENCHMARK(BM_CanvasDrawingLayoutPass)->Iterations(30)->Unit(benchmark::kMillisecond);

int cardsInView(const DrawingHarness& harness) {
    int shown = 0;
    const QRectF visible = harness.view.mapToScene(harness.view.viewport()->rect()).boundingRect();
    for (const auto& [id, frame] : harness.canvas->nodeFrames().asKeyValueRange()) {
        shown += visible.intersects(frame) ? 1 : 0;
    }
    return shown;
}

void zoomTo(DrawingHarness& harness, qreal zoom) {
    harness.view.setTransform(QTransform::fromScale(zoom, zoom));
    harness.view.centerOn(harness.canvas->mapToScene(QPointF(harness.canvas->drawingWidth() / 2, 450)));
    QCoreApplication::processEvents();
}

// What the screen shows: the viewport's own paint event, which draws only the exposed area.
void BM_CanvasDrawingPaint(benchmark::State& state) {
    DrawingHarness harness;
    zoomTo(harness, qreal(state.range(0)) / 100);
    for (auto _ : state) {
        harness.view.viewport()->repaint();
    }
    state.counters["cards"] = cardsInView(harness);
}
BENCHMARK(BM_CanvasDrawingPaint)->Arg(100)->Arg(55)->Iterations(30)->Unit(benchmark::kMillisecond);

// `QGraphicsView::render` into an image (screenshots): it first collects every item it may draw.
void BM_CanvasDrawingRender(benchmark::State& state) {
    DrawingHarness harness;
    zoomTo(harness, qreal(state.range(0)) / 100);
    QPixmap target(harness.view.viewport()->size());
    for (auto _ : state) {
        QPainter painter(&target);
        harness.view.render(&painter);
    }
    state.counters["cards"] = cardsInView(harness);
}
BENCHMARK(BM_CanvasDrawingRender)->Arg(100)->Arg(55)->Iterations(30)->Unit(benchmark::kMillisecond);

void BM_CanvasDrawingEditLayout(benchmark::State& state) {
    DrawingHarness harness;
    AutomationRule edited = harness.rule;
    RuleNode& leaf = edited.ruleData.children[3].children[2];
    bool flip = false;
    for (auto _ : state) {
        leaf.title = flip ? QStringLiteral("Notify") : QStringLiteral("Notify me");
        flip = !flip;
        harness.canvas->setRule(edited);
    }
}
BENCHMARK(BM_CanvasDrawingEditLayout)->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace mivo
