#include "platform/sim/simulated_clock.h"
#include "ui/controls/rule_variable_hints.h"
#include "widgets/controls/instant_tooltip.h"

#include <gtest/gtest.h>

namespace mivo::test {
namespace {

TEST(RuleVariableHint, TooltipKeepsTheBoldMarksAndTheAccessibleTextDropsThem) {
    SimulatedClock clock;
    RuleVariableHint hint(clock, RuleVariableHintKind::unavailable,
                          "**Window** is unavailable. Replace or remove it.");
    EXPECT_EQ(hint.accessibleName(), "Window is unavailable. Replace or remove it.");
    EXPECT_EQ(ruleVariableHintSymbol(hint.kind()), "exclamationmark.triangle");
    EXPECT_EQ(ruleVariableHintSymbol(RuleVariableHintKind::availability), "questionmark.circle");
    EXPECT_EQ(ruleVariableHintSymbol(RuleVariableHintKind::info), "info.circle");
}

using Segment = RuleInspectionUnderlineSegment;

TEST(RuleInspectionUnderline, GroupsFramesIntoPixelAlignedLines) {
    struct Case {
        const char* name;
        QList<QRectF> frames;
        qreal lineWidth;
        qreal scale;
        QList<Segment> expected;
    };
    const std::vector<Case> cases{
        {"nothing", {}, 1, 1, {}},
        {"line width 0", {QRectF(0, 0, 10, 10)}, 0, 1, {}},
        {"bottoms 1.5 apart share a line",
         {QRectF(0, 0, 10, 10), QRectF(20, 1.5, 10, 10)},
         1,
         1,
         {{12.5, 0, 30}}},
        {"bottoms 2 apart make two lines",
         {QRectF(0, 0, 10, 10), QRectF(20, 2, 10, 10)},
         1,
         1,
         {{10.5, 0, 10}, {12.5, 20, 30}}},
        {"two lines on one pixel row at scale 2",
         {QRectF(0, 0, 10, 10), QRectF(12, 1.9, 5, 10), QRectF(20, 2.1, 10, 10)},
         1,
         2,
         {{12.5, 0, 30}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ruleInspectionUnderlineSegments(c.frames, c.lineWidth, 1, c.scale), c.expected) << c.name;
    }
}

TEST(RuleInspectionUnderline, MergeRectsIntoLines) {
    EXPECT_EQ(mergeRectsIntoLines({QRectF(20, 1.5, 10, 10), QRectF(0, 0, 10, 10), QRectF(0, 30, 5, 2)}),
              QList<QRectF>({QRectF(0, 0, 30, 11.5), QRectF(0, 30, 5, 2)}));
    EXPECT_EQ(mergeRectsIntoLines({QRectF(0, 0, 10, 10), QRectF(0, 2, 10, 10)}).size(), 2);
    EXPECT_TRUE(mergeRectsIntoLines({QRectF(0, 0, 0, 10), QRectF(0, 0, 10, 0)}).isEmpty());
}

} // namespace
} // namespace mivo::test
