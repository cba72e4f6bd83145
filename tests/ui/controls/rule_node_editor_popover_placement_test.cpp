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
        {"past the window's bottom edge", {500, 600}, {406, 320}, Qt::TopEdge, window, {500, 450}},
        {"taller than the window: the screen holds it",
         {500, 600},
         {406, 900},
         Qt::TopEdge,
         window,
         {500, 100}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RuleNodeEditorPopoverModifier::keptInside(c.origin, c.size, c.edge, screen, c.window),
                  c.expected)
            << c.what;
    }
}

TEST(PopoverPlacement, OpensOnTheOtherSideOfItsAnchorWhereTheRoomIs) {
    const QRect screen(0, 0, 1600, 1000);
    const QRect window(100, 50, 1100, 720); // bottom edge at 769
    struct Case {
        const char* what;
        QRect anchor;
        QSize size;
        Qt::Edge preferred;
        Qt::Edge expected;
    };
    const Case cases[] = {
        {"room below", {500, 200, 80, 21}, {406, 320}, Qt::TopEdge, Qt::TopEdge},
        {"near the window's bottom: above it", {500, 700, 80, 21}, {406, 320}, Qt::TopEdge, Qt::BottomEdge},
        {"near the window's top: below it", {500, 60, 80, 21}, {406, 320}, Qt::BottomEdge, Qt::TopEdge},
        {"room on neither side keeps the side", {500, 400, 80, 21}, {406, 600}, Qt::TopEdge, Qt::TopEdge},
        {"near the window's right edge: to the left",
         {1150, 300, 20, 21},
         {300, 200},
         Qt::LeftEdge,
         Qt::RightEdge},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RuleNodeEditorPopoverModifier::facingEdge(c.anchor, c.size, c.preferred, screen, window),
                  c.expected)
            << c.what;
    }
}

} // namespace
} // namespace mivo
