#include "picker_test_support.h"
#include "ui/component_picker/rule_collapsible_sticky_group_list.h"
#include "widgets/environment/rule_flow_animation.h"

#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace mivo {
namespace {

constexpr int kHeader = 30;
constexpr int kRow = 40;
constexpr int kRows = 10;
constexpr int kNote = 25;

/// A list of groups of ten 40-point rows under 30-point headers, 200 by 300. A row's widget
/// holds a hidden 25-point "note" that a test may show later.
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
                    auto* column = new QVBoxLayout(widget);
                    column->setContentsMargins(0, 0, 0, 0);
                    column->setSpacing(0);
                    auto* body = new QWidget;
                    body->setFixedHeight(kRow);
                    column->addWidget(body);
                    auto* note = new QWidget;
                    note->setObjectName(QStringLiteral("note"));
                    note->setFixedHeight(kNote);
                    note->hide();
                    column->addWidget(note);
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

    /// Moves the running motion to `milliseconds` of its 300.
    void step(int milliseconds) { list->structureAnimation().setCurrentTime(milliseconds); }

    static const RuleStickyRowTransitionEffect* effectOf(const QWidget* widget) {
        return widget ? qobject_cast<const RuleStickyRowTransitionEffect*>(widget->graphicsEffect())
                      : nullptr;
    }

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

/// Counts the rows made when the list's viewport first paints.
class FirstPaintWatch final : public QObject {
public:
    FirstPaintWatch(QWidget& viewport, const int& rowsMade)
        : m_rowsMade(rowsMade) {
        viewport.installEventFilter(this);
    }
    std::optional<int> rowsMadeAtPaint;

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !rowsMadeAtPaint) {
            rowsMadeAtPaint = m_rowsMade;
        }
        return false;
    }

private:
    const int& m_rowsMade;
};

TEST_F(StickyListTest, NewResultsBuildTheViewportBeforeItPaintsAndTheScreenBelowAfter) {
    const int before = rowsMade;
    FirstPaintWatch watch(*list->viewport(), rowsMade);
    // Other identities: every row is new.
    list->setGroups({QStringLiteral("D"), QStringLiteral("E")}, {QStringLiteral("D"), QStringLiteral("E")});
    // The viewport's 300 points: the header and the seven rows that meet them.
    EXPECT_EQ(rowsMade - before, 7);
    EXPECT_NE(list->rowWidget(QStringLiteral("D.6")), nullptr);
    EXPECT_EQ(list->rowWidget(QStringLiteral("D.7")), nullptr);
    test::runTurns();
    ASSERT_TRUE(watch.rowsMadeAtPaint);
    EXPECT_EQ(*watch.rowsMadeAtPaint - before, 7);
    // Then the screen below, ready for scrolling: the rest of D and E's first four rows.
    EXPECT_EQ(rowsMade - before, 7 + 3 + 4);
    EXPECT_NE(list->rowWidget(QStringLiteral("D.9")), nullptr);
    EXPECT_NE(list->rowWidget(QStringLiteral("E.3")), nullptr);
    EXPECT_EQ(list->rowWidget(QStringLiteral("E.4")), nullptr);
}

TEST_F(StickyListTest, RowsThatComeBackReuseTheirWidgetsAndTheSparesStayBounded) {
    QWidget* first = list->rowWidget(QStringLiteral("A.0"));
    ASSERT_NE(first, nullptr);
    const int made = rowsMade;
    // Narrowed to another group and widened again, as a search typed and erased.
    list->setGroups({QStringLiteral("C")}, {QStringLiteral("C")});
    test::runTurns();
    EXPECT_EQ(list->rowWidget(QStringLiteral("A.0")), nullptr);
    EXPECT_FALSE(first->isVisible());
    const int narrowed = rowsMade;
    EXPECT_GT(narrowed, made);
    list->setGroups({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")},
                    {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    EXPECT_EQ(list->rowWidget(QStringLiteral("A.0")), first);
    EXPECT_TRUE(first->isVisible());
    test::runTurns();
    EXPECT_EQ(rowsMade, narrowed); // every widget of the wide list came back

    // Ever new identities: what is neither built nor spare is deleted.
    for (int round = 0; round < 20; ++round) {
        const QString id = QStringLiteral("N%1").arg(round);
        list->setGroups({id}, {id});
        test::runTurns();
    }
    EXPECT_GT(rowsMade, narrowed + 100);
    EXPECT_LE(list->spareWidgetCount(), 48);
    const qsizetype children = list->viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size();
    EXPECT_LE(children, list->builtWidgetCount() + list->spareWidgetCount() + 2);
}

TEST_F(StickyListTest, CollapsingFromThePinnedHeaderBringsItsHeaderToTheTop) {
    list->setScrollOffset(headerTop(1) + 70);
    ASSERT_EQ(list->pinnedGroup(), 1);
    const int offset = list->scrollOffset();
    list->toggleGroup(1, false); // from the in-list header: no scroll
    step(300);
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

TEST_F(StickyListTest, ATogglesMotionEasesOutAndTurnsMidFlightWithoutAJump) {
    const QVariantAnimation& motion = list->structureAnimation();
    const qreal halfway = ruleFlowEaseOut().valueForProgress(0.5);
    QWidget* row = list->rowWidget(QStringLiteral("A.0"));
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(list->headerWidget(1)->y(), headerTop(1));

    list->toggleGroup(0, false); // collapse A: its rows fade where they lie, B's header slides up
    EXPECT_EQ(motion.state(), QAbstractAnimation::Running);
    EXPECT_EQ(motion.duration(), 300);
    EXPECT_EQ(motion.easingCurve(), ruleFlowEaseOut());
    EXPECT_EQ(list->headerWidget(1)->y(), headerTop(1));
    EXPECT_EQ(list->leavingRowWidget(QStringLiteral("A.0")), row);
    step(150);
    const int slid = int(std::round(headerTop(1) + (kHeader - headerTop(1)) * halfway));
    EXPECT_EQ(list->headerWidget(1)->y(), slid);
    ASSERT_NE(effectOf(row), nullptr);
    EXPECT_NEAR(effectOf(row)->opacity(), 1 - halfway, 1e-9);
    EXPECT_EQ(effectOf(row)->scale(), 1); // a group's rows only fade
    EXPECT_EQ(row->y(), kHeader);

    list->toggleGroup(0, false); // expand again mid-flight: everything turns where it shows
    EXPECT_EQ(list->headerWidget(1)->y(), slid);
    EXPECT_EQ(list->rowWidget(QStringLiteral("A.0")), row);
    EXPECT_EQ(list->leavingRowWidget(QStringLiteral("A.0")), nullptr);
    EXPECT_NEAR(effectOf(row)->opacity(), 1 - halfway, 1e-9);
    step(150);
    EXPECT_GT(list->headerWidget(1)->y(), slid);
    EXPECT_LT(list->headerWidget(1)->y(), headerTop(1));
    step(300);
    EXPECT_EQ(motion.state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(list->headerWidget(1)->y(), headerTop(1));
    EXPECT_EQ(row->graphicsEffect(), nullptr);
    EXPECT_EQ(row->y(), kHeader);

    // Rows that come fade in at their own place; the scroll range follows the motion.
    list->toggleGroup(2, false);
    step(300);
    const int collapsed = list->contentHeight();
    list->setScrollOffset(collapsed - 300);
    list->toggleGroup(2, false);
    EXPECT_EQ(list->verticalScrollBar()->maximum(), collapsed - 300);
    QWidget* coming = list->rowWidget(QStringLiteral("C.0"));
    ASSERT_NE(coming, nullptr);
    EXPECT_EQ(coming->y(), headerTop(2) + kHeader - list->scrollOffset());
    ASSERT_NE(effectOf(coming), nullptr);
    EXPECT_EQ(effectOf(coming)->opacity(), 0);
    step(300);
    EXPECT_EQ(coming->graphicsEffect(), nullptr);
    EXPECT_EQ(list->verticalScrollBar()->maximum(), list->contentHeight() - 300);
}

TEST_F(StickyListTest, ARowThatGrowsOnceBuiltIsPlacedAgainKeepingWhatShows) {
    list->setScrollOffset(headerTop(1));
    const int content = list->contentHeight();
    // A row in view grows: the rows after it move down by exactly its growth.
    QWidget* grown = list->rowWidget(QStringLiteral("B.1"));
    ASSERT_NE(grown, nullptr);
    const int after = list->rowWidget(QStringLiteral("B.2"))->y();
    grown->findChild<QWidget*>(QStringLiteral("note"))->show();
    test::runTurns();
    EXPECT_EQ(grown->height(), kRow + kNote);
    EXPECT_EQ(list->rowWidget(QStringLiteral("B.2"))->y(), after + kNote);
    EXPECT_EQ(list->contentHeight(), content + kNote);
    EXPECT_EQ(list->scrollOffset(), headerTop(1));

    // A row above the view grows: the view goes on showing the same rows in the same places.
    QWidget* above = list->rowWidget(QStringLiteral("A.9"));
    ASSERT_NE(above, nullptr);
    const int first = list->rowWidget(QStringLiteral("B.0"))->y();
    above->findChild<QWidget*>(QStringLiteral("note"))->show();
    test::runTurns();
    EXPECT_EQ(above->height(), kRow + kNote);
    EXPECT_EQ(list->scrollOffset(), headerTop(1) + kNote);
    EXPECT_EQ(list->rowWidget(QStringLiteral("B.0"))->y(), first);
    EXPECT_EQ(*list->rowRect(QStringLiteral("B.0")),
              QRect(0, headerTop(1) + kNote + kHeader, list->viewport()->width(), kRow));
}

TEST_F(StickyListTest, ScrollsARowToAnAnchor) {
    ASSERT_TRUE(list->scrollToRow(QStringLiteral("B.5"), QPointF(0.5, 0.16)));
    const QRect row = *list->rowRect(QStringLiteral("B.5"));
    EXPECT_NEAR(row.top() + 0.16 * row.height(), list->scrollOffset() + 0.16 * 300, 1);
    ASSERT_TRUE(list->scrollToRow(QStringLiteral("C.9"), QPointF(0.5, 1)));
    EXPECT_EQ(list->scrollOffset(), list->contentHeight() - 300);
    EXPECT_FALSE(list->scrollToRow(QStringLiteral("missing"), QPointF(0.5, 0.5)));
}

TEST(StickyListPreparationTest, RowsBuiltAheadOneATurnWhileShownAreTakenByTheirRows) {
    int made = 0;
    QString selected; // the id whose row shows "selected"
    const auto rowOf = [&](const QString& id) {
        RuleStickyGroupListRow row;
        row.id = id;
        row.contentKey = id == selected ? QStringLiteral("selected") : QString();
        row.margins = QMargins(4, 0, 6, 0);
        row.height = [](int) {
            return kRow;
        };
        row.make = [&made] {
            ++made;
            auto* widget = new QWidget;
            widget->setFixedHeight(kRow);
            return widget;
        };
        return row;
    };
    RuleCollapsibleStickyGroupList::Delegate delegate;
    delegate.header = [](int, bool, RuleCollapsibleStickyGroupList::Toggle) {
        return new QWidget;
    };
    delegate.headerHeight = [](int, int) {
        return kHeader;
    };
    RuleCollapsibleStickyGroupList* owner = nullptr;
    delegate.rows = [&](int group) {
        QList<RuleStickyGroupListRow> rows;
        for (int i = 0; i < 4; ++i) {
            rows.append(rowOf(QStringLiteral("%1.%2").arg(owner->groupIDs()[group]).arg(i)));
        }
        return rows;
    };
    delegate.preparedRows = [&] {
        QList<RuleStickyGroupListRow> rows;
        for (int i = 0; i < 4; ++i) {
            rows.append(rowOf(QStringLiteral("P.%1").arg(i)));
        }
        return rows;
    };
    QWidget window;
    window.resize(200, 300);
    auto* list = new RuleCollapsibleStickyGroupList(std::move(delegate), &window);
    owner = list;
    list->resize(200, 300);
    list->setGroups({QStringLiteral("A")}, {QStringLiteral("A")});
    EXPECT_EQ(list->preparedWidgetCount(), 0); // nothing is built ahead of the first showing
    window.show();
    const int shown = made;
    // One row a turn, laid out at its row's width out of sight and hidden again.
    for (int turn = 1; turn <= 4; ++turn) {
        QApplication::sendPostedEvents(list, 0);
        EXPECT_EQ(list->preparedWidgetCount(), turn);
        EXPECT_EQ(made, shown + turn);
    }
    test::runTurns();
    EXPECT_EQ(made, shown + 4);
    EXPECT_EQ(list->pendingPreparationCount(), 0);
    int outOfSight = 0;
    for (QWidget* child : list->viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        outOfSight += child->isHidden() && child->width() == 190 && child->geometry().bottom() < 0;
    }
    EXPECT_EQ(outOfSight, 4);

    // The rows come: their widgets are the ones built ahead.
    list->setGroups({QStringLiteral("P")}, {QStringLiteral("P")});
    EXPECT_EQ(made, shown + 4);
    ASSERT_NE(list->rowWidget(QStringLiteral("P.0")), nullptr);
    EXPECT_TRUE(list->rowWidget(QStringLiteral("P.0"))->isVisible());
    EXPECT_EQ(list->rowWidget(QStringLiteral("P.0"))->geometry(), QRect(4, kHeader, 190, kRow));
    EXPECT_EQ(list->preparedWidgetCount(), 0);

    // Offered again with other content, a row is built ahead anew; a hidden list builds nothing
    // until it shows again.
    list->setGroups({QStringLiteral("A")}, {QStringLiteral("A")});
    test::runTurns();
    window.hide();
    selected = QStringLiteral("P.1");
    list->refreshPreparedRows();
    test::runTurns();
    EXPECT_EQ(made, shown + 4);
    window.show();
    test::runTurns();
    EXPECT_EQ(made, shown + 5); // P.1 for its new content; the others wait as spares
    list->setGroups({QStringLiteral("P")}, {QStringLiteral("P")});
    EXPECT_EQ(made, shown + 5);
}

} // namespace
} // namespace mivo
