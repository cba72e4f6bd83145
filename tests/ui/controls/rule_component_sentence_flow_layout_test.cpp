#include "ui/controls/rule_component_sentence_flow_layout.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

using Flow = RuleComponentSentenceFlowLayout;

/// A piece of a fixed ideal size; narrower it keeps its height. Counts its measurements.
struct FakePiece {
    QSizeF ideal{};
    RuleComponentSentencePieceFlags flags{};
    std::shared_ptr<QList<std::optional<qreal>>> asked = std::make_shared<QList<std::optional<qreal>>>();

    RuleComponentSentencePiece piece() const {
        auto log = asked;
        const QSizeF size = ideal;
        return {[log, size](std::optional<qreal> width) {
                    log->append(width);
                    return width ? QSizeF(*width, size.height()) : size;
                },
                flags};
    }
};

QList<RuleComponentSentencePiece> pieces(const QList<FakePiece>& fakes) {
    QList<RuleComponentSentencePiece> result;
    for (const FakePiece& fake : fakes) {
        result.append(fake.piece());
    }
    return result;
}

QList<QList<int>> rowIndices(const QList<Flow::FlowRow>& rows) {
    QList<QList<int>> result;
    for (const Flow::FlowRow& row : rows) {
        QList<int> indices;
        for (const Flow::FlowItem& item : row.items) {
            indices.append(item.index);
        }
        result.append(indices);
    }
    return result;
}

TEST(RuleComponentSentenceFlowLayoutTest, RowBreaksByWidthAndFlags) {
    const RuleComponentSentencePieceFlags joinNext{false, true, false};
    const RuleComponentSentencePieceFlags joinPrevious{false, false, true};
    const RuleComponentSentencePieceFlags newRow{true, false, false};
    struct Case {
        const char* name;
        QList<FakePiece> fakes;
        std::optional<qreal> width;
        QList<QList<int>> rows;
    };
    const QList<Case> cases{
        {"exactly as wide as the room stays", {{{50, 20}}, {{46, 20}}}, 100, {{0, 1}}},
        {"one point more breaks", {{{50, 20}}, {{47, 20}}}, 100, {{0}, {1}}},
        {"word, control and comma stay together",
         {{{60, 20}}, {{30, 20}, joinNext}, {{30, 20}}, {{5, 20}, joinPrevious}},
         100,
         {{0}, {1, 2, 3}}},
        {"a group wider than the room sits alone",
         {{{20, 20}}, {{150, 20}}, {{20, 20}}},
         100,
         {{0}, {1}, {2}}},
        {"unbounded width breaks only at new rows",
         {{{500, 20}}, {{500, 20}}, {{5, 20}, newRow}},
         std::nullopt,
         {{0, 1}, {2}}},
        {"a first piece starting a row makes no empty row", {{{10, 20}, newRow}, {{10, 20}}}, 100, {{0, 1}}},
        {"a joined piece does not start a row", {{{10, 20}, joinNext}, {{10, 20}, newRow}}, 100, {{0, 1}}},
        {"no pieces, no rows", {}, 100, {}},
    };
    for (const Case& c : cases) {
        Flow::Cache cache;
        const Flow flow(4, 2);
        EXPECT_EQ(rowIndices(flow.cachedRows(c.width, pieces(c.fakes), cache)), c.rows) << c.name;
    }
}

TEST(RuleComponentSentenceFlowLayoutTest, RowTopsSpacingAndVerticalCentring) {
    const RuleComponentSentencePieceFlags newRow{true, false, false};
    const QList<FakePiece> fakes{{{40, 20}}, {{40, 10}}, {{40, 22}, newRow}, {{40, 18}, newRow}};
    Flow::Cache cache;
    const Flow flow(4, 4);
    const QList<Flow::FlowRow> rows = flow.cachedRows(300, pieces(fakes), cache);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].y, 0);
    EXPECT_EQ(rows[1].y, 24);
    EXPECT_EQ(rows[2].y, 50);
    EXPECT_EQ(rows[0].width, 84);
    EXPECT_EQ(flow.sizeThatFits(300, pieces(fakes), cache), QSizeF(300, 68));
    const QList<QRectF> placed = flow.placements(QRectF(10, 100, 300, 68), pieces(fakes), cache);
    EXPECT_EQ(placed[1], QRectF(54, 105, 40, 10)); // centred in the 20-point row
    EXPECT_EQ(*flow.firstLineCenter(QRectF(10, 100, 300, 68), pieces(fakes), cache), 110);
}

TEST(RuleComponentSentenceFlowLayoutTest, CacheKeyIsTheRoundedWidth) {
    const QList<FakePiece> fakes{{{120, 20}}, {{70, 20}}};
    Flow::Cache cache;
    const Flow flow(4, 4);
    flow.cachedRows(200, pieces(fakes), cache);
    EXPECT_EQ(cache.computations, 1);
    flow.cachedRows(200.2, pieces(fakes), cache);
    flow.cachedRows(199.6, pieces(fakes), cache);
    EXPECT_EQ(cache.computations, 1);
    flow.cachedRows(200.6, pieces(fakes), cache);
    EXPECT_EQ(cache.computations, 2);
    EXPECT_EQ(cache.layoutWidth, 201);
    // A changed flag recomputes too.
    QList<FakePiece> joined = fakes;
    joined[0].flags.joinsNext = true;
    flow.cachedRows(200.6, pieces(joined), cache);
    EXPECT_EQ(cache.computations, 3);
}

TEST(RuleComponentSentenceFlowLayoutTest, WidthZeroAndUnspecified) {
    const QList<FakePiece> fakes{{{30, 20}}, {{0, 20}}, {{25, 20}}};
    Flow::Cache cache;
    const Flow flow(4, 2);
    const QList<Flow::FlowRow> rows = flow.cachedRows(0, pieces(fakes), cache);
    // Every piece of positive width is measured again at 0 and starts its own row.
    EXPECT_EQ(*fakes[0].asked, (QList<std::optional<qreal>>{std::nullopt, 0.0}));
    EXPECT_EQ(*fakes[1].asked, (QList<std::optional<qreal>>{std::nullopt}));
    EXPECT_EQ(rows.size(), 3);
    EXPECT_EQ(flow.sizeThatFits(0, pieces(fakes), cache).width(), 0);

    Flow::Cache open;
    EXPECT_EQ(flow.sizeThatFits(std::nullopt, pieces(fakes), open), QSizeF(63, 20));
    Flow::Cache empty;
    EXPECT_EQ(flow.sizeThatFits(std::nullopt, {}, empty), QSizeF(0, 0));
    EXPECT_EQ(flow.sizeThatFits(120, {}, empty), QSizeF(120, 0));
    EXPECT_FALSE(flow.firstLineCenter(QRectF(0, 0, 120, 0), {}, empty));
}

TEST(RuleComponentSentenceFlowLayoutTest, RoundsHalvesAwayFromZero) {
    EXPECT_EQ(roundedPoint(2.5), 3);
    EXPECT_EQ(roundedPoint(-2.5), -3);
    EXPECT_EQ(Flow::measureItems(std::nullopt, pieces({{{10.5, 19.4}}})), (QList<QSizeF>{{11, 19}}));
}

} // namespace
} // namespace mivo
