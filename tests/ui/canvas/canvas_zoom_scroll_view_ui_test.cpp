#include "canvas_test_support.h"
#include "platform/sim/simulated_clock.h"
#include "ui/canvas/rule_flow_zoom_scroll_view.h"

#include <QGraphicsScene>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QWheelEvent>

namespace mivo::test {
namespace {

using namespace std::chrono_literals;
namespace Geometry = RuleFlowZoomGeometry;

TEST(CanvasZoomGeometry, ScrollZoomFactors) {
    EXPECT_NEAR(*Geometry::scrollZoomFactor(20), 1.0617, 1e-4);
    EXPECT_NEAR(*Geometry::scrollZoomFactor(100), 1.1273, 1e-4);
    EXPECT_NEAR(*Geometry::scrollZoomFactor(-100), 0.8871, 1e-4);
    EXPECT_FALSE(Geometry::scrollZoomFactor(0.005));
    EXPECT_FALSE(Geometry::scrollZoomFactor(-0.01));
    // One wheel notch without a pixel delta counts as 10; a pixel delta counts as it is.
    EXPECT_EQ(Geometry::scrollDeltaY({}, {0, 120}), 10);
    EXPECT_EQ(Geometry::scrollDeltaY({0, 20}, {0, 120}), 20);
    EXPECT_NEAR(*Geometry::scrollZoomFactor(Geometry::scrollDeltaY({}, {0, 120})), 1.0304, 1e-4);
}

TEST(CanvasZoomGeometry, ResetAvailability) {
    const QSizeF document(2000, 2000);
    const QSizeF visible(1000, 600);
    struct Case {
        qreal zoom;
        QPointF origin;
        QSizeF document;
        bool available;
    };
    const std::vector<Case> cases{
        {1.0005, {0.4, 0}, document, false},
        {1.002, {0, 0}, document, true},
        {1, {0.6, 0}, document, true},
        {1, {0, 0.6}, document, true},
        // An origin out of range counts where it is held: a document that fits has none.
        {1, {5, 5}, QSizeF(800, 400), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Geometry::isResetAvailable(c.zoom, c.origin, c.document, visible), c.available)
            << c.zoom << " " << c.origin.x() << "," << c.origin.y();
    }
}

TEST(CanvasZoomGeometry, FocusTargets) {
    RuleFlowViewportFocusRequest request{1, QRectF(800, 0, 260, 80), 28, 710, 1224, 145};
    EXPECT_EQ(Geometry::focusTargetX(request, {0, 0}, 1000, 3000), 378);
    // Wider than the room between the margins: aligned with the left margin.
    request = {2, QRectF(300, 0, 900, 80), 28, std::nullopt, std::nullopt, 0};
    EXPECT_EQ(Geometry::focusTargetX(request, {0, 0}, 500, 3000), 272);
    // Held within the document; a tiny viewport keeps no margin.
    request = {3, QRectF(2900, 0, 260, 80), 28, std::nullopt, std::nullopt, 0};
    EXPECT_EQ(Geometry::focusTargetX(request, {0, 0}, 1000, 3000), 2000);
    request = {4, QRectF(10, 0, 1, 1), 28, std::nullopt, std::nullopt, 0};
    EXPECT_EQ(Geometry::focusTargetX(request, {50, 0}, 1.5, 3000), 10);
}

/// A 1000 × 600 view over a 3000 × 2000 scene, with every report recorded.
struct ScrollViewFixture : ::testing::Test {
    ScrollViewFixture() {
        pinTestFont();
        scene.setSceneRect(0, 0, 3000, 2000);
        view.setScene(&scene);
        view.updateDocumentSize(QSizeF(3000, 2000));
        view.resize(1000, 600);
        view.show();
        QCoreApplication::processEvents();
        view.setOnZoomInteractionEnded([this](qreal start, qreal end, const QString& method) {
            zoomReports.push_back({start, end, method});
        });
        view.setOnPanInteractionEnded([this](const QString& method) { panReports.push_back(method); });
        view.setOnViewportResetAvailabilityChange([this](bool available) { resetAvailable = available; });
    }

    void wheel(QPoint pixelDelta, QPoint angleDelta, Qt::KeyboardModifiers modifiers,
               QPointF at = {500, 300}) {
        QWheelEvent event(at, view.viewport()->mapToGlobal(at), pixelDelta, angleDelta, Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view.viewport(), &event);
    }
    void pinch(qreal magnification, QPointF at = {500, 300}) {
        QNativeGestureEvent event(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, at, at,
                                  view.viewport()->mapToGlobal(at), magnification, {});
        QCoreApplication::sendEvent(view.viewport(), &event);
    }
    /// The document point at zoom 1 under a viewport position.
    QPointF pointUnder(QPointF at) const { return (view.visibleOrigin() + at) / view.zoomScale(); }

    struct ZoomReport {
        qreal start;
        qreal end;
        QString method;
    };

    SimulatedClock clock;
    QGraphicsScene scene;
    RuleFlowZoomScrollView view{clock};
    std::vector<ZoomReport> zoomReports;
    std::vector<QString> panReports;
    std::optional<bool> resetAvailable;
};

using CanvasZoomScrollView = ScrollViewFixture;

TEST_F(CanvasZoomScrollView, ModifierWheelZoomsAboutThePointer) {
    view.scrollImmediately(400, 300);
    const QPointF at(620, 210);
    const QPointF before = pointUnder(at);
    wheel({0, 20}, {0, 120}, Qt::ControlModifier, at);
    EXPECT_NEAR(view.zoomScale(), 1.0617, 1e-4);
    EXPECT_NEAR(pointUnder(at).x(), before.x(), 1);
    EXPECT_NEAR(pointUnder(at).y(), before.y(), 1);

    wheel({0, 100}, {}, Qt::MetaModifier, at);
    EXPECT_NEAR(view.zoomScale(), 1.0617 * 1.1273, 1e-3);
    // Nothing to zoom by: the event pans like a plain one (here: it moves nothing).
    wheel({}, {}, Qt::ControlModifier, at);
    EXPECT_NEAR(view.zoomScale(), 1.0617 * 1.1273, 1e-3);

    clock.advance(299ms);
    EXPECT_TRUE(zoomReports.empty());
    clock.advance(1ms);
    ASSERT_EQ(zoomReports.size(), 1u);
    EXPECT_EQ(zoomReports[0].start, 1.0);
    EXPECT_NEAR(zoomReports[0].end, 1.0617 * 1.1273, 1e-3);
    EXPECT_EQ(zoomReports[0].method, QStringLiteral("keyboard_shortcut"));
    EXPECT_EQ(resetAvailable, true);
    EXPECT_TRUE(panReports.empty());
}

TEST_F(CanvasZoomScrollView, PinchZoomsWithinItsLimitsAndReportsOnce) {
    const QPointF at(300, 200);
    const QPointF before = pointUnder(at);
    pinch(0.1, at);
    EXPECT_NEAR(view.zoomScale(), 1.1, 1e-9);
    EXPECT_NEAR(pointUnder(at).x(), before.x(), 1);
    clock.advance(300ms);
    ASSERT_EQ(zoomReports.size(), 1u);
    EXPECT_EQ(zoomReports[0].method, QStringLiteral("gesture"));
    EXPECT_NEAR(zoomReports[0].end, 1.1, 1e-9);

    for (int i = 0; i < 5; ++i) {
        pinch(0.5, at);
    }
    EXPECT_EQ(view.zoomScale(), Geometry::maximumZoomScale);
    clock.advance(300ms);
    ASSERT_EQ(zoomReports.size(), 2u);
    EXPECT_NEAR(zoomReports[1].start, 1.1, 1e-9);
    pinch(0.5, at);
    clock.advance(1s);
    EXPECT_EQ(zoomReports.size(), 2u);

    for (int i = 0; i < 8; ++i) {
        pinch(-0.5, at);
    }
    EXPECT_EQ(view.zoomScale(), Geometry::minimumZoomScale);
}

TEST_F(CanvasZoomScrollView, AZoomMadeAnotherWayStartsAnewWithinOneReport) {
    pinch(0.3);
    clock.advance(100ms);
    wheel({0, 20}, {}, Qt::ControlModifier);
    clock.advance(299ms);
    EXPECT_TRUE(zoomReports.empty());
    clock.advance(1ms);
    ASSERT_EQ(zoomReports.size(), 1u);
    EXPECT_NEAR(zoomReports[0].start, 1.3, 1e-9);
    EXPECT_EQ(zoomReports[0].method, QStringLiteral("keyboard_shortcut"));
}

TEST_F(CanvasZoomScrollView, PlainScrollingPansAndReportsOnlyWhenItMoved) {
    wheel({}, {0, 120}, Qt::NoModifier);
    EXPECT_TRUE(panReports.empty());
    EXPECT_EQ(view.visibleOrigin(), QPointF(0, 0));
    wheel({}, {0, -120}, Qt::NoModifier);
    clock.advance(100ms);
    wheel({}, {0, -120}, Qt::NoModifier);
    EXPECT_GT(view.visibleOrigin().y(), 0);
    EXPECT_EQ(view.zoomScale(), 1);
    clock.advance(299ms);
    EXPECT_TRUE(panReports.empty());
    clock.advance(1ms);
    EXPECT_EQ(panReports, std::vector<QString>{QStringLiteral("scroll")});
    EXPECT_EQ(resetAvailable, true);
}

TEST_F(CanvasZoomScrollView, PanResetAndDocumentSize) {
    view.scrollImmediately(5, 0);
    EXPECT_TRUE(view.panBy(QSizeF(10, 0)));
    EXPECT_EQ(view.visibleOrigin(), QPointF(0, 0));
    EXPECT_FALSE(view.panBy(QSizeF(10, 0)));
    EXPECT_FALSE(view.panBy(QSizeF(-0.4, 0)));

    view.applyZoomScale(std::nullopt, 1.5);
    EXPECT_EQ(view.documentSize(), QSizeF(4500, 3000));
    view.panBy(QSizeF(-300, -200));
    EXPECT_TRUE(view.isResetAvailable());
    view.resetViewport();
    EXPECT_EQ(view.zoomScale(), 1);
    EXPECT_EQ(view.visibleOrigin(), QPointF(0, 0));
    EXPECT_EQ(resetAvailable, false);

    // The document never gets smaller than the visible area, at any zoom.
    view.updateDocumentSize(QSizeF(400, 300));
    view.applyZoomScale(std::nullopt, 0.55);
    EXPECT_GE(view.documentSize().width(), 1000 - 0.5);
    EXPECT_GE(view.documentSize().height(), 600 - 0.5);
}

TEST_F(CanvasZoomScrollView, FocusRequestsSlideTheViewportOncePerRequest) {
    const RuleFlowViewportFocusRequest request{7, QRectF(800, 0, 260, 80), 28, 710, 1224, 145};
    RuleFlowViewportController controller;
    controller.applyFocusRequest(request);
    EXPECT_FALSE(controller.lastHandledFocusRequestID());

    controller.setScrollView(&view);
    view.recordsNextInspectorOriginShift = true;
    controller.applyFocusRequest(request);
    EXPECT_EQ(controller.lastHandledFocusRequestID(), 7);
    // The origin is there at once; the drawing slides in from where it was.
    EXPECT_EQ(view.visibleOrigin().x(), 378);
    ASSERT_TRUE(view.viewportTransition());
    EXPECT_EQ(view.slideOffset(), 378);
    EXPECT_EQ(view.inspectorOriginShiftX, 378);
    EXPECT_FALSE(view.recordsNextInspectorOriginShift);
    view.viewportTransition()->setCurrentTime(300);
    EXPECT_EQ(view.slideOffset(), 0);

    // A request the controller applied is not applied again from the published state; the
    // next one is, once.
    view.scrollImmediately(0, 0);
    EXPECT_FALSE(view.applyPublishedFocusRequest(request, &controller));
    EXPECT_EQ(view.visibleOrigin().x(), 0);
    RuleFlowViewportFocusRequest next = request;
    next.id = 8;
    EXPECT_TRUE(view.applyPublishedFocusRequest(next, &controller));
    EXPECT_EQ(view.visibleOrigin().x(), 378);
    view.scrollImmediately(0, 0);
    EXPECT_FALSE(view.applyPublishedFocusRequest(next, &controller));
    EXPECT_EQ(view.visibleOrigin().x(), 0);
}

TEST_F(CanvasZoomScrollView, OnlyTheLatestTransitionCompletes) {
    std::vector<int> completed;
    view.animateTransition(0.3, 0, [&] { completed.push_back(0); });
    EXPECT_EQ(completed, std::vector<int>{0});
    EXPECT_FALSE(view.viewportTransition());

    view.animateTransition(500, 0, [&] { completed.push_back(1); });
    view.animateTransition(800, 40, [&] { completed.push_back(2); });
    EXPECT_EQ(view.visibleOrigin(), QPointF(800, 40));
    EXPECT_EQ(view.slideOffset(), 300);
    view.viewportTransition()->setCurrentTime(300);
    QCoreApplication::processEvents();
    EXPECT_EQ(completed, (std::vector<int>{0, 2}));
}

TEST_F(CanvasZoomScrollView, AReleasedViewTakesNoRequest) {
    RuleFlowViewportController controller;
    {
        SimulatedClock otherClock;
        RuleFlowZoomScrollView other(otherClock);
        controller.setScrollView(&other);
    }
    controller.applyFocusRequest({3, QRectF(800, 0, 260, 80), 28, std::nullopt, std::nullopt, 0});
    EXPECT_FALSE(controller.lastHandledFocusRequestID());
    EXPECT_EQ(controller.scrollView(), nullptr);

    RuleFlowViewportState state;
    state.controller().setScrollView(&view);
    EXPECT_EQ(state.controller().scrollView(), &view);
}

} // namespace
} // namespace mivo::test
