#include "widgets/controls/thin_scroller.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

TEST(ThinScrollerMetricsTest, KnobFollowsTheDocumentAndTheOffset) {
    struct Case {
        const char* name;
        QSizeF area;
        qreal visible;
        qreal offset;
        qreal document;
        std::optional<QRectF> knob;
    };
    const Case cases[] = {
        {"one point taller fits", {100, 200}, 200, 0, 201, std::nullopt},
        {"just scrollable", {100, 200}, 200, 0, 201.5, QRectF(95, 3, 2, 200 * 194 / 201.5)},
        {"very long gets 34", {100, 200}, 200, 0, 100000, QRectF(95, 3, 2, 34)},
        {"proportional", {100, 206}, 200, 0, 400, QRectF(95, 3, 2, 100)},
        {"largest offset at the far end", {100, 206}, 200, 200, 400, QRectF(95, 103, 2, 100)},
        {"offset past the end clamps", {100, 206}, 200, 500, 400, QRectF(95, 103, 2, 100)},
        {"negative offset clamps", {100, 206}, 200, -20, 400, QRectF(95, 3, 2, 100)},
        {"short view fills its track", {100, 30}, 30, 0, 1000, QRectF(95, 3, 2, 24)},
        {"tiny view has no track", {100, 4}, 4, 0, 1000, QRectF(95, 3, 2, 0)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ThinScrollerMetrics::knob(c.area, c.visible, c.offset, c.document), c.knob) << c.name;
    }
    EXPECT_EQ(ThinScrollerMetrics::knob({100, 206}, 200, 0, 400, 10), QRectF(88, 3, 2, 100));
}

} // namespace
} // namespace mivo
