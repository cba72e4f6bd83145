#include "widgets/controls/floating_context_menu_placement.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

TEST(FloatingContextMenuPlacementTest, OpensBesideTheParentInsideTheScreenAndOffEveryAncestor) {
    const QRect wide(0, 0, 1280, 800);
    const QRect narrow(0, 0, 400, 800);
    // A second screen right of the first.
    const QRect second(1280, 0, 1280, 800);
    struct Case {
        const char* name;
        QRect screen;
        QRect parent;
        QRect item;
        QSize size;
        QList<QRect> ancestors;
        QRect expected;
    };
    const Case cases[] = {
        {"on the right",
         wide,
         {100, 100, 200, 300},
         {100, 140, 200, 24},
         {180, 200},
         {},
         {300, 140, 180, 200}},
        {"on the left when the parent is near the right edge",
         wide,
         {1000, 100, 200, 300},
         {1000, 140, 200, 24},
         {180, 200},
         {},
         {820, 140, 180, 200}},
        {"near the right edge of a second screen",
         second,
         {2280, 100, 200, 300},
         {2280, 140, 200, 24},
         {180, 200},
         {},
         {2100, 140, 180, 200}},
        {"moved up from the bottom",
         wide,
         {100, 450, 200, 300},
         {100, 700, 200, 24},
         {180, 200},
         {},
         {300, 600, 180, 200}},
        {"taller than the screen: from the top",
         wide,
         {100, 100, 200, 300},
         {100, 140, 200, 24},
         {180, 900},
         {},
         {300, 0, 180, 900}},
        {"a third level goes on left, off the first",
         wide,
         {820, 140, 180, 200},
         {820, 160, 180, 24},
         {180, 150},
         {{1000, 100, 200, 300}},
         {640, 160, 180, 150}},
        {"a third level keeps left, also where the first is out of its way",
         wide,
         {820, 140, 180, 200},
         {820, 300, 180, 24},
         {100, 150},
         {{1000, 100, 200, 150}},
         {720, 300, 100, 150}},
        {"a third level keeps left of a second level that just turned left",
         {0, 0, 1600, 1000},
         {1021, 370, 216, 44},
         {1021, 392, 216, 22},
         {163, 66},
         {{1237, 348, 203, 44}},
         {858, 392, 163, 66}},
        {"a third level turns back right when the left leaves no room",
         wide,
         {50, 140, 180, 200},
         {50, 300, 180, 24},
         {100, 150},
         {{230, 100, 200, 150}},
         {230, 300, 100, 150}},
        {"a fourth level keeps left of the three",
         wide,
         {200, 100, 200, 300},
         {200, 120, 200, 24},
         {150, 200},
         {{400, 100, 200, 300}, {600, 100, 200, 300}},
         {50, 120, 150, 200}},
        {"narrow screen: pushed in on the right, over less of the parent",
         narrow,
         {0, 100, 250, 300},
         {0, 140, 250, 24},
         {200, 200},
         {},
         {200, 140, 200, 200}},
        {"narrow screen: pushed in on the left, over less of the parent",
         narrow,
         {150, 100, 250, 300},
         {150, 140, 250, 24},
         {200, 200},
         {},
         {0, 140, 200, 200}},
        {"wider than the screen: on its left edge",
         narrow,
         {0, 100, 250, 300},
         {0, 140, 250, 24},
         {500, 200},
         {},
         {0, 140, 500, 200}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(floatingSubmenuGeometry(c.screen, c.parent, c.item, c.size, c.ancestors), c.expected)
            << c.name;
    }
}

} // namespace
} // namespace mivo
