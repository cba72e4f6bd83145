#include "picker_test_support.h"
#include "ui/component_picker/rule_collapsible_sticky_group_list.h"

#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace mivo {
namespace {

constexpr int kHeader = 30;
constexpr int kRow = 40;
constexpr int kRows = 10;

/// A list of groups of ten 40-point rows under 30-point headers, 200 by 300.
class StickyListTest : public ::testing::Test {
protected:
    StickyListTest() {
        RuleCollapsibleStickyGroupList::Delegate delegate;
        delegate.header = [this](int group, bool, RuleCollapsibleStickyGroupList::Toggle toggle) {
            ++headersMade;
            auto* header = new QWidget;
            header->setObjectName(QStringLiteral("header %1").arg(group));
            toggles.append(std::move(toggle));
            return header;
        };
        delegate.headerHeight = [](int, int) {
            return kHeader;
        };
        delegate.rows = [this](int group) {
            QList<RuleStickyGroupListRow> rows;
            for (int i = 0; i < kRows; ++i) {
                RuleStickyGroupListRow row;
                row.id = QStringLiteral("%1.%2").arg(list->groupIDs()[group]).arg(i);
                row.height = [](int) {
                    return kRow;
                };
                row.make = [this] {
                    ++rowsMade;
                    auto* widget = new QWidget;
                    widget->setFixedHeight(kRow);
                    return widget;
                };
                rows.append(std::move(row));
            }
            return rows;
        };
        delegate.emptyState = [this](QSize size) {
            emptySizes.append(size);
            return new QWidget;
        };
        delegate.initialScroll = [this](RuleCollapsibleStickyGroupList&) {
            ++initialScrolls;
        };
        list = std::make_unique<RuleCollapsibleStickyGroupList>(std::move(delegate));
        list->resize(200, 300);
        list->setGroups({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")},
                        {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
        list->show();
        test::runTurns();
    }

    /// A group's header top in content coordinates.
    static int headerTop(int group) { return group * (kHeader + kRows * kRow); }

    std::unique_ptr<RuleCollapsibleStickyGroupList> list;
    QList<RuleCollapsibleStickyGroupList::Toggle> toggles;
    QList<QSize> emptySizes;
    int headersMade = 0;
    int rowsMade = 0;
    int initialScrolls = 0;
};

TEST_F(StickyListTest, PinsTheLastHeaderAboveTheTopPushedByTheNext) {
    struct Case {
        int offset;
        std::optional<int> pinned;
        qreal pushed;
    };
    const QList<Case> cases{
        {0, std::nullopt, 0},           // the first header exactly at the top: nothing pinned
        {10, 0, 0},                     // partly scrolled away: pinned at the top
        {headerTop(1) - 20, 0, -10},    // the next header 20 below the top overlaps by 10
        {headerTop(1) - kHeader, 0, 0}, // just touching
        {headerTop(1) + 1, 1, 0},       // the second header passed the top
        {headerTop(2) + 100, 2, 0},     // the last group: no next header
    };
    for (const Case& testCase : cases) {
        list->setScrollOffset(testCase.offset);
        ASSERT_EQ(list->scrollOffset(), testCase.offset);
        EXPECT_EQ(list->pinnedGroup(), testCase.pinned) << testCase.offset;
        EXPECT_EQ(list->pinnedOffset(), testCase.pushed) << testCase.offset;
        if (testCase.pinned) {
            ASSERT_NE(list->pinnedHeader(), nullptr);
            EXPECT_EQ(list->pinnedHeader()->y(), int(testCase.pushed));
        } else {
            EXPECT_EQ(list->pinnedHeader(), nullptr);
        }
    }
}

TEST_F(StickyListTest, BuildsOnlyWhatMeetsTheViewportAndReusesIt) {
    const int total = 3 + 3 * kRows;
    EXPECT_LT(list->builtWidgetCount(), total);
    // The viewport and one screen below it: 600 points of 40-point rows under headers.
    EXPECT_LE(list->builtWidgetCount(), 600 / kRow + 3);
    const int made = rowsMade;
    list->setScrollOffset(20); // one more row comes within reach; the others are reused
    EXPECT_LE(rowsMade, made + 1);
    const int scrolled = rowsMade;
    list->reload(); // same identities: nothing is built again
    EXPECT_EQ(rowsMade, scrolled);
}

TEST_F(StickyListTest, CollapsingFromThePinnedHeaderBringsItsHeaderToTheTop) {
    list->setScrollOffset(headerTop(1) + 70);
    ASSERT_EQ(list->pinnedGroup(), 1);
    const int offset = list->scrollOffset();
    list->toggleGroup(1, false); // from the in-list header: no scroll
    test::runTurns();
    EXPECT_FALSE(list->expandedGroupIDs().contains(QStringLiteral("B")));
    EXPECT_EQ(list->scrollOffset(), std::min(offset, list->contentHeight() - 300));

    list->toggleGroup(1, false);
    list->setScrollOffset(headerTop(1) + 70);
    list->toggleGroup(1, true); // from the pinned header
    test::runTurns();
    EXPECT_EQ(list->scrollOffset(), headerTop(1));

    list->toggleGroup(1, true); // expanding from the pinned header does not scroll
    list->setScrollOffset(50);
    test::runTurns();
    EXPECT_EQ(list->scrollOffset(), 50);
}

TEST_F(StickyListTest, TokensActOnlyOnChangeAndTheEmptyStateGetsTheListSize) {
    EXPECT_EQ(initialScrolls, 1); // the first showing
    list->setInitialScrollToken(1);
    list->setInitialScrollToken(1);
    EXPECT_EQ(initialScrolls, 2);

    list->setScrollOffset(200);
    list->setScrollToTopToken(1);
    test::runTurns();
    EXPECT_EQ(list->scrollOffset(), 0);
    list->setScrollOffset(200);
    list->setScrollToTopToken(1); // the same token again
    test::runTurns();
    EXPECT_EQ(list->scrollOffset(), 200);

    EXPECT_EQ(list->emptyStateView(), nullptr);
    list->setGroups({}, {});
    ASSERT_NE(list->emptyStateView(), nullptr);
    EXPECT_EQ(emptySizes.last(), list->viewport()->size());
    EXPECT_EQ(list->emptyStateView()->geometry(), list->viewport()->rect());
    EXPECT_EQ(list->pinnedHeader(), nullptr);
}

TEST_F(StickyListTest, RepeatedIdsShareTheirExpansionAndScrollToTheFirst) {
    list->setGroups({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("A")}, {QStringLiteral("B")});
    EXPECT_EQ(list->contentHeight(), 3 * kHeader + kRows * kRow);
    list->toggleGroup(2, false);
    EXPECT_EQ(list->contentHeight(), 3 * kHeader + 3 * kRows * kRow);
    list->setScrollOffset(500);
    EXPECT_TRUE(list->scrollToGroup(QStringLiteral("A")));
    EXPECT_EQ(list->scrollOffset(), 0);
}

TEST_F(StickyListTest, ScrollsARowToAnAnchor) {
    ASSERT_TRUE(list->scrollToRow(QStringLiteral("B.5"), QPointF(0.5, 0.16)));
    const QRect row = *list->rowRect(QStringLiteral("B.5"));
    EXPECT_NEAR(row.top() + 0.16 * row.height(), list->scrollOffset() + 0.16 * 300, 1);
    ASSERT_TRUE(list->scrollToRow(QStringLiteral("C.9"), QPointF(0.5, 1)));
    EXPECT_EQ(list->scrollOffset(), list->contentHeight() - 300);
    EXPECT_FALSE(list->scrollToRow(QStringLiteral("missing"), QPointF(0.5, 0.5)));
}

} // namespace
} // namespace mivo
