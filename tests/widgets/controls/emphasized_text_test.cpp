#include "widgets/controls/emphasized_text.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

TEST(EmphasizedTextTest, SplitsAtMarkerPairsFromLeftToRight) {
    struct Case {
        QString text;
        std::vector<EmphasisRun> runs;
    };
    const Case cases[] = {
        {"", {{"", false}}},
        {"plain", {{"plain", false}}},
        {"a **b** c", {{"a ", false}, {"b", true}, {" c", false}}},
        {"**1** and **2**", {{"", false}, {"1", true}, {" and ", false}, {"2", true}, {"", false}}},
        {"x **y** z **w", {{"x ", false}, {"y", true}, {" z **w", false}}},
        {"a****b", {{"a", false}, {"", true}, {"b", false}}},
        {"***a** b", {{"", false}, {"*a", true}, {" b", false}}},
        {"<b>x</b>", {{"<b>x</b>", false}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(emphasisRuns(c.text), c.runs) << c.text.toStdString();
    }
}

} // namespace
} // namespace mivo
