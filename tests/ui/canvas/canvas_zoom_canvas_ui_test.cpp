#include "canvas_test_support.h"
#include "platform/sim/memory_settings.h"
#include "platform/sim/simulated_clock.h"
#include "ui/canvas/rule_flow_canvas_tip.h"
#include "ui/canvas/rule_flow_editor_state.h"
#include "ui/canvas/rule_flow_zoom_canvas.h"
#include "ui/canvas/rule_flow_zoom_scroll_view.h"
#include "widgets/controls/automation_link_button.h"

#include <QGraphicsRectItem>
#include <QLabel>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QTest>

namespace mivo::test {
namespace {

using namespace std::chrono_literals;

/// A zoom canvas over a 3000 × 2000 drawing, bound to a viewport state.
struct ZoomCanvasFixture : ::testing::Test {
    ZoomCanvasFixture() { pinTestFont(); }

    void make(qreal boundZoom) {
        state.setZoomScale(boundZoom);
        canvas = std::make_unique<RuleFlowZoomCanvas>(clock, state);
        canvas->setDrawing(new QGraphicsRectItem(0, 0, 2888, 1800), QSizeF(3000, 1800));
        canvas->resize(1000, 600);
        canvas->show();
    }
    static void turn() { QCoreApplication::processEvents(); }
    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
        }
    }
    void pinch(qreal magnification) {
        RuleFlowZoomScrollView& view = canvas->scrollView();
        const QPointF at(500, 300);
        QNativeGestureEvent event(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, at, at,
                                  view.viewport()->mapToGlobal(at), magnification, {});
        QCoreApplication::sendEvent(view.viewport(), &event);
    }

    SimulatedClock clock;
    RuleFlowViewportState state;
    std::unique_ptr<RuleFlowZoomCanvas> canvas;
};

TEST_F(ZoomCanvasFixture, ANewCanvasStartsAtZoomOneAtTheOrigin) {
    make(1.4);
    EXPECT_EQ(canvas->scrollView().zoomScale(), 1.4) << "stored as bound until the first turn";
    settle();
    EXPECT_EQ(canvas->scrollView().zoomScale(), 1.0);
    EXPECT_EQ(canvas->scrollView().visibleOrigin(), QPointF(0, 0));
    EXPECT_EQ(state.zoomScale(), 1.0);
    EXPECT_NEAR(canvas->scaleModel().effectiveScale(), 1.0, 1e-9);
    // Committed once the zoom has been quiet and the last commit is 0.16 s old.
    clock.advance(160ms);
    EXPECT_EQ(canvas->scaleModel().layoutScale(), 1.0);
    EXPECT_EQ(state.controller().scrollView(), &canvas->scrollView());
}

TEST_F(ZoomCanvasFixture, AnOutsideZoomIsAdoptedWithoutReport) {
    make(1.0);
    settle();
    int zoomReports = 0;
    canvas->setOnZoomEnded([&](qreal, qreal, const QString&) { ++zoomReports; });
    state.setZoomScale(1.2);
    settle();
    clock.advance(1s);
    settle();
    EXPECT_EQ(canvas->scrollView().zoomScale(), 1.2);
    EXPECT_EQ(canvas->scaleModel().layoutScale(), 1.2);
    EXPECT_EQ(canvas->scaleModel().visualScale(), 1.0);
    EXPECT_FALSE(canvas->scrollView().viewportTransition());
    EXPECT_EQ(zoomReports, 0);
}

TEST_F(ZoomCanvasFixture, TheResetTokenResetsZoomAndOrigin) {
    make(1.0);
    settle();
    pinch(0.3);
    canvas->scrollView().scrollImmediately(200, 100);
    settle();
    ASSERT_TRUE(state.isResetAvailable());
    state.setResetToken(state.resetToken() + 1);
    EXPECT_EQ(canvas->scrollView().zoomScale(), 1.0);
    EXPECT_EQ(canvas->scrollView().visibleOrigin(), QPointF(0, 0));
    EXPECT_EQ(canvas->scaleModel().layoutScale(), 1.0);
    EXPECT_EQ(canvas->scaleModel().visualScale(), 1.0);
    turn();
    EXPECT_FALSE(state.isResetAvailable());
}

TEST_F(ZoomCanvasFixture, OnlyAHeightChangeOfMoreThanHalfAPointIsWritten) {
    make(1.0);
    settle();
    const QSizeF start = state.size();
    canvas->resize(1200, 600);
    settle();
    EXPECT_EQ(state.size(), start) << "the width alone writes nothing";
    // The viewport height follows the widget's in whole pixels: 0.4 cannot be shown with a
    // resize, so the threshold is checked against the stored value directly.
    state.setSize(QSizeF(start.width(), start.height() - 0.4));
    canvas->resize(1200, 600);
    settle();
    EXPECT_EQ(state.size().height(), start.height() - 0.4);
    canvas->resize(1200, 602);
    EXPECT_EQ(state.size().height(), start.height() - 0.4) << "written on the next turn";
    settle();
    EXPECT_EQ(state.size().height(), start.height() + 2);
}

TEST_F(ZoomCanvasFixture, APinchStepShowsAtOnceAndCommitsAfterATenthOfASecond) {
    make(1.0);
    settle();
    state.setResetToken(state.resetToken() + 1);
    clock.advance(200ms);
    settle();
    pinch(0.1);
    EXPECT_NEAR(canvas->scaleModel().visualScale(), 1.1, 1e-9);
    EXPECT_EQ(canvas->scaleModel().layoutScale(), 1.0);
    turn();
    EXPECT_NEAR(state.zoomScale(), 1.1, 1e-9);
    clock.advance(99ms);
    EXPECT_EQ(canvas->scaleModel().layoutScale(), 1.0);
    clock.advance(1ms);
    EXPECT_NEAR(canvas->scaleModel().layoutScale(), 1.1, 1e-9);
    EXPECT_NEAR(canvas->scaleModel().visualScale(), 1.0, 1e-9);
}

TEST_F(ZoomCanvasFixture, AFocusRequestPublishedTwiceAppliesOnce) {
    make(1.0);
    settle();
    const RuleFlowViewportFocusRequest request{7, QRectF(2000, 0, 260, 80), 28, std::nullopt, std::nullopt,
                                               0};
    state.setFocusRequest(request);
    ASSERT_EQ(canvas->scrollView().lastFocusRequestID, 7);
    canvas->scrollView().scrollImmediately(0, 0);
    state.setFocusRequest(std::nullopt);
    state.setFocusRequest(request);
    EXPECT_EQ(canvas->scrollView().visibleOrigin().x(), 0) << "not applied again";
}

TEST(CanvasHelpTip, HintGotItAndReset) {
    pinTestFont();
    MemorySettings settings;
    int resets = 0;
    int dismissals = 0;
    RuleFlowCanvasTip::Configuration configuration;
    configuration.showsReset = true;
    configuration.hidesHelpTip = true;
    configuration.reset = [&] {
        ++resets;
    };
    configuration.dismissHelpTip = [&] {
        ++dismissals;
    };
    configuration.tipText = QStringLiteral("Click a node to edit");
    RuleFlowCanvasTip tip(settings, configuration);
    tip.show();
    // A selected node hides the hint; "Reset" stays.
    EXPECT_FALSE(tip.isHintShown());
    EXPECT_TRUE(tip.resetButton()->isVisible());

    configuration.hidesHelpTip = false;
    tip.setConfiguration(configuration);
    ASSERT_TRUE(tip.isHintShown());
    EXPECT_EQ(tip.hintLabel()->text(), QStringLiteral("Click a node to edit"));
    QTest::mouseClick(tip.gotItButton(), Qt::LeftButton);
    EXPECT_FALSE(tip.isHintShown());
    EXPECT_EQ(dismissals, 1);
    EXPECT_TRUE(settings.boolValue(RuleFlowCanvasTip::dismissalKey));
    // Reopened with the same settings: it stays dismissed.
    RuleFlowCanvasTip reopened(settings, configuration);
    EXPECT_FALSE(reopened.isHintShown());

    configuration.showsReset = false;
    reopened.setConfiguration(configuration);
    EXPECT_EQ(reopened.sizeHint().height(), 0) << "nothing shown takes no room";
    EXPECT_EQ(resets, 0);
}

} // namespace
} // namespace mivo::test
