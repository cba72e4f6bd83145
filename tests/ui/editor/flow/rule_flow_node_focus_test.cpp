#include "ui/editor/flow/rule_flow_editor_controller.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

TEST(RuleFlowNodeFocusTest, RequestsLeaveRoomForTheDrawer) {
    struct Case {
        qreal viewportWidth;
        bool opening;
        bool openAfter;
        qreal expectedViewport;
        qreal shift;
    };
    const Case cases[] = {
        {1000, true, false, 710, 145}, // the first node: the drawer is only now opening
        {1000, false, true, 710, 0},   // another node while the drawer is open
        {1000, false, false, 1000, 0}, // no drawer
        {200, true, false, 0, 100},    // narrower than the drawer
    };
    for (const Case& c : cases) {
        const QRectF frame(40, 60, 260, 64);
        const RuleFlowViewportFocusRequest request =
            RuleFlowNodeFocus::request(7, frame, c.viewportWidth, 800, 1, c.opening, c.openAfter);
        EXPECT_EQ(request.id, 7);
        EXPECT_EQ(request.rect, frame);
        EXPECT_EQ(request.margin, 28);
        EXPECT_EQ(request.expectedViewportWidth, c.expectedViewport) << c.viewportWidth;
        EXPECT_EQ(request.preferredViewportOriginShiftX, c.shift) << c.viewportWidth;
    }
}

TEST(RuleFlowNodeFocusTest, TheDocumentIsAtLeastTheViewportAndGrowsWithZoom) {
    EXPECT_DOUBLE_EQ(RuleFlowNodeFocus::expectedDocumentWidth(1000, 800, 1.5), 1224);
    EXPECT_DOUBLE_EQ(RuleFlowNodeFocus::expectedDocumentWidth(1000, 800, 0.55), 1000);
    EXPECT_DOUBLE_EQ(RuleFlowNodeFocus::expectedDocumentWidth(10, 0, 1), 24);
}

} // namespace
} // namespace mivo
