#include "ui/controls/rule_node_editor_popover.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

TEST(PopoverPlacement, StaysInsideItsWindowWhereItFitsElseInsideTheScreen) {
    const QRect screen(0, 0, 1600, 1000);
    const QRect window(100, 50, 1100, 720); // right edge at 1199
    struct Case {
        const char* what;
        QPoint origin;
        QSize size;
        Qt::Edge edge;
        QRect window;
        QPoint expected;
    };
    const Case cases[] = {
        {"inside already", {500, 300}, {406, 320}, Qt::TopEdge, window, {500, 300}},
        {"past the window's right edge", {1000, 300}, {406, 320}, Qt::TopEdge, window, {794, 300}},
        {"past the window's left edge", {40, 300}, {406, 320}, Qt::BottomEdge, window, {100, 300}},
        {"wider than the window: the screen holds it",
         {-20, 300},
         {1200, 320},
         Qt::TopEdge,
         window,
         {0, 300}},
        {"a side arrow moves it up", {300, 600}, {200, 300}, Qt::LeftEdge, window, {300, 470}},
        {"a window partly off the screen",
         {1400, 300},
         {406, 320},
         Qt::TopEdge,
         QRect(900, 50, 1100, 720),
         {1194, 300}},
        {"no window", {1400, 300}, {406, 320}, Qt::TopEdge, QRect(), {1194, 300}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RuleNodeEditorPopoverModifier::keptInside(c.origin, c.size, c.edge, screen, c.window),
                  c.expected)
            << c.what;
    }
}

} // namespace
} // namespace mivo
