#include "ui/canvas/rule_flow_editor_state.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <cmath>
#include <gtest/gtest.h>

namespace mivo::test {
namespace {

namespace G = RuleFlowDocumentGeometry;

void nextTurn() { QCoreApplication::sendPostedEvents(); }

TEST(CanvasDocumentGeometry, CentresANarrowDrawingAndKeepsRoomForTheDrawer) {
    const auto centred = G::layout({1000, 700}, {400, 300}, 1, false, 290);
    EXPECT_EQ(centred.drawingOrigin, QPointF(12 + 288, 68));
    EXPECT_EQ(centred.documentSize, QSizeF(1000, 300 + 164));

    const auto scrolls = G::layout({300, 700}, {200, 300}, 2, false, 290);
    EXPECT_EQ(scrolls.drawingOrigin, QPointF(12, 68));
    EXPECT_EQ(scrolls.drawingSize, QSizeF(400, 600));
    EXPECT_EQ(scrolls.documentSize, QSizeF(424, 764));

    const auto reserving = G::layout({1000, 700}, {400, 300}, 1, true, 290);
    EXPECT_EQ(reserving.documentSize.width(), 1290);
    EXPECT_EQ(reserving.drawingOrigin, centred.drawingOrigin);
    EXPECT_EQ(G::layout({10, 10}, {400, 300}, 1, false, 0).documentSize.width(), 424);
}

TEST(CanvasViewportState, FrameReportsOfOneTurnApplyOnceOnTheNext) {
    RuleFlowViewportState state;
    QSignalSpy frames(&state, &RuleFlowViewportState::nodeFramesChanged);
    const QUuid node = QUuid::createUuid();
    state.scheduleNodeFrames({{node, QRectF(0, 0, 260, 80)}});
    state.scheduleNodeFrames({{node, QRectF(10, 0, 260, 80)}});
    EXPECT_TRUE(state.nodeFrames().isEmpty());
    nextTurn();
    EXPECT_EQ(frames.count(), 1);
    EXPECT_EQ(state.nodeFrames().value(node), QRectF(10, 0, 260, 80));
    EXPECT_FALSE(state.schedulesNodeFrameUpdate());
    EXPECT_FALSE(state.pendingNodeFrames());

    // The same frames again queue nothing.
    QSignalSpy scheduling(&state, &RuleFlowViewportState::schedulesNodeFrameUpdateChanged);
    state.scheduleNodeFrames(state.nodeFrames());
    EXPECT_EQ(scheduling.count(), 0);
}

TEST(CanvasViewportState, ARuleChangeBeforeTheQueuedStepLeavesNoFrames) {
    RuleFlowViewportState state;
    state.setNodeFrames({{QUuid::createUuid(), QRectF(0, 0, 1, 1)}});
    state.setFocusRequest(RuleFlowViewportFocusRequest{1, QRectF(0, 0, 10, 10), 0, {}, {}});
    state.setZoomScale(1.5);
    state.scheduleNodeFrames({{QUuid::createUuid(), QRectF(0, 0, 2, 2)}});
    state.resetForRuleChange();
    nextTurn();
    EXPECT_TRUE(state.nodeFrames().isEmpty());
    EXPECT_FALSE(state.focusRequest());
    EXPECT_EQ(state.zoomScale(), 1.5);
}

TEST(CanvasViewportState, EqualWritesNotifyNobodyButNaNAlwaysDoes) {
    RuleFlowViewportState state;
    QSignalSpy size(&state, &RuleFlowViewportState::sizeChanged);
    QSignalSpy zoom(&state, &RuleFlowViewportState::zoomScaleChanged);
    state.setSize({0, 500});
    state.setSize({0, 500});
    state.setZoomScale(1.0);
    state.setZoomScale(NAN);
    state.setZoomScale(NAN);
    EXPECT_EQ(size.count(), 1);
    EXPECT_EQ(zoom.count(), 2);

    RuleFlowInteractionState interaction;
    QSignalSpy hovering(&interaction, &RuleFlowInteractionState::isHoveringChanged);
    interaction.setIsHovering(true);
    interaction.setIsHovering(true);
    EXPECT_EQ(hovering.count(), 1);
}

} // namespace
} // namespace mivo::test
