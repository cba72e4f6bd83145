#include "ui/controls/datetime/rule_inline_set_toggle.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

TEST(RuleInlineSetToggleTest, TogglesAndRewritesTheStoredSet) {
    struct Case {
        const char* stored;
        qint64 clicked;
        const char* expected;
    };
    const Case cases[] = {
        {"7,3,1", 2, "1,2,3,7"}, // weekday added in order
        {" 3 ,x,3", 3, "3"},     // the only chosen day stays; junk goes
        {"9,2", 3, "2,3,9"},     // numbers outside the cells stay
        {"1,2", 2, "1"},         // removed when another stays
        {"", 4, "4"},
        {"31,1,15", 2, "1,2,15,31"}, // days of the month
        {"0,40", 5, "0,5,40"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toggledIntegerSetText(QString::fromUtf8(c.stored), c.clicked),
                  QString::fromUtf8(c.expected))
            << c.stored << " + " << c.clicked;
    }
}

TEST(RuleInlineSetToggleTest, TogglesYearlyDates) {
    struct Case {
        const char* stored;
        RuleMonthDay clicked;
        const char* expected;
    };
    const Case cases[] = {
        {"", {3, 1}, "3-1"},
        {"1-15, 3-2", {2, 29}, "1-15,2-29"}, // the unreadable item goes
        {"3-1", {3, 1}, "3-1"},              // the only date stays chosen
        {"12-25,1-1,12-25", {1, 1}, "12-25"},
        {"13-5", {1, 2}, "1-2,13-5"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toggledMonthDayListText(QString::fromUtf8(c.stored), c.clicked),
                  QString::fromUtf8(c.expected))
            << c.stored;
    }
    EXPECT_TRUE(monthDayListContains(QStringLiteral("3-2,1-15"), {1, 15}));
    EXPECT_FALSE(monthDayListContains(QStringLiteral("13-5"), {1, 5}));
}

} // namespace
} // namespace mivo
