#include "canvas_test_support.h"
#include "ui/canvas/rule_flow_text_metrics.h"
#include "widgets/theme/system_font.h"

#include <QFontMetricsF>
#include <cmath>

namespace mivo::test {
namespace {

namespace M = RuleFlowTextMetrics;
using Part = RuleComponentDescriptionPart;

class CanvasTextMetrics : public ::testing::Test {
protected:
    void SetUp() override { pinTestFont(); }

    static RuleComponentPreviewPresentation textPresentation(const QString& text,
                                                             std::optional<QString> help = std::nullopt) {
        return {RuleComponentPreviewPresentation::Text{text, true, std::move(help)}};
    }
    static RuleComponentPreviewPresentation sentence(QList<Part> parts) {
        return {RuleComponentConfiguredPreviewPresentation{std::move(parts), true, std::nullopt}};
    }
    // The row of an instance shown as `presentation`, ahead of a second one (the last row also
    // makes room for the badge's corner, which these wrapping cases leave aside).
    static QList<qreal> rowsOf(const RuleComponentPreviewPresentation& presentation) {
        RuleNode node = canvasNode(RuleNodeKind::action, {}, 2);
        return M::previewRowHeights(node, {{node.instances[0].id, presentation}}, 1).mid(0, 1);
    }
    // Words that fill one line between `from` and `to` points in the preview font.
    static QString lineOfWidth(qreal from, qreal to) {
        const QFontMetricsF metrics(systemFont(13));
        QString text = QStringLiteral("word");
        while (metrics.horizontalAdvance(text + QStringLiteral(" word")) < from) {
            text += QStringLiteral(" word");
        }
        while (metrics.horizontalAdvance(text) < from) {
            text += QLatin1Char('x');
        }
        EXPECT_LT(metrics.horizontalAdvance(text), to) << text.toStdString();
        return text;
    }
    static qreal card(qreal rowsHeight) {
        return std::ceil(std::ceil(std::max(M::titleLineHeight(), 19.0) + 5 + std::ceil(rowsHeight)) + 22);
    }
};

TEST_F(CanvasTextMetrics, RowGeometryFollowsTheMarkerOfTheNodeKind) {
    EXPECT_DOUBLE_EQ(M::previewRowInsets(false, 1), 17.5);
    EXPECT_DOUBLE_EQ(M::previewRowInsets(true, 1), 19.6);
    EXPECT_DOUBLE_EQ(M::previewTextWidth(canvasNode(RuleNodeKind::action), 1), 226.5);
    EXPECT_DOUBLE_EQ(M::previewTextWidth(canvasNode(RuleNodeKind::condition), 1), 228.6);
    EXPECT_DOUBLE_EQ(M::previewTextWidth(canvasNode(RuleNodeKind::trigger), 2), 453);
    EXPECT_DOUBLE_EQ(M::previewTextWidth(canvasNode(RuleNodeKind::trigger), -1), 0.2265);
    EXPECT_EQ(M::bodyLineHeight(), std::ceil(QFontMetricsF(systemFont(13)).lineSpacing()));
}

TEST_F(CanvasTextMetrics, NodeWithoutInstancesMeasuresOnePlaceholderRow) {
    const RuleNode condition = canvasNode(RuleNodeKind::condition);
    const QList<qreal> rows = M::previewRowHeights(condition, {}, 1);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0], M::bodyLineHeight());
    EXPECT_EQ(M::measuredHeight(condition, {}), card(rows[0]));
}

TEST_F(CanvasTextMetrics, InstanceWithoutPresentationMeasuresUnknownOfItsKind) {
    // A row too narrow for "Unknown condition" on one line shows that the kind's word is there.
    RuleNode node = canvasNode(RuleNodeKind::condition, {}, 1);
    const qreal narrow = 0.35;
    const QList<qreal> unknown = M::previewRowHeights(node, {}, narrow);
    const QList<qreal> written =
        M::previewRowHeights(node, {{node.instances[0].id, textPresentation("Unknown condition")}}, narrow);
    const QList<qreal> other =
        M::previewRowHeights(node, {{node.instances[0].id, textPresentation("Unknown action")}}, 1);
    EXPECT_EQ(unknown, written);
    EXPECT_EQ(M::previewRowHeights(node, {}, 1), other);
}

TEST_F(CanvasTextMetrics, PlainTextsMeasureWithoutBoldMarkersAndBlankTextsAtTheMinimum) {
    const QString line = lineOfWidth(180, 220);
    const QString twoLines = line + QStringLiteral(" more words here");
    EXPECT_EQ(rowsOf(textPresentation(QStringLiteral("**") + line + QStringLiteral("** more words here"))),
              rowsOf(textPresentation(twoLines)));
    EXPECT_GT(rowsOf(textPresentation(twoLines))[0], M::bodyLineHeight());
    EXPECT_EQ(rowsOf(textPresentation(QStringLiteral("  \n "))), QList<qreal>{M::bodyLineHeight()});
}

TEST_F(CanvasTextMetrics, LeadingUnavailableHelpWrapsSeventeenPointsEarlier) {
    const QString text = lineOfWidth(215, 226);
    EXPECT_EQ(rowsOf(textPresentation(text))[0], M::bodyLineHeight());
    EXPECT_GT(rowsOf(textPresentation(text, QStringLiteral("Not available")))[0], M::bodyLineHeight());
}

TEST_F(CanvasTextMetrics, GroupsJoinWherePunctuationOrAColonForbidsABreak) {
    const QList<QSizeF> sizes{{10, 18}, {20, 20}, {30, 18}, {5, 18}};
    // Item 1 follows a colon, item 3 is closing punctuation; item 0 cannot join anything.
    const auto groups = M::sentenceGroups(sizes, {true, false, false, true}, {true, false, false, false},
                                          {false, false, true, false});
    const QList<M::SentenceGroup> expected{{30, 20, false}, {35, 18, true}};
    EXPECT_EQ(groups, expected);
}

TEST_F(CanvasTextMetrics, ColonAndClosingPunctuationKeepTheirNeighbourOnTheRow) {
    const qreal w = 226.5;
    const QString wide = lineOfWidth(150, 200);
    const QSizeF token = M::tokenSize(QStringLiteral("Some value"), 1, w, 0);
    const qreal text = std::max({18.0, M::bodyLineHeight()});
    const qreal oneRow = std::ceil(std::max(text, token.height()));
    const qreal twoRows = std::ceil(text + 2 + token.height());
    const Part tag = Part::tag(QStringLiteral("Some value"), true);
    EXPECT_EQ(M::sentenceHeight({Part::text(wide + ":"), tag}, std::nullopt, w, 1), oneRow);
    EXPECT_EQ(M::sentenceHeight({Part::text(wide), tag}, std::nullopt, w, 1), twoRows);

    // One unbreakable word fills the whole row.
    const Part wideTag = Part::tag(QString(100, QLatin1Char('x')), true);
    ASSERT_EQ(M::tokenSize(wideTag.title, 1, w, 0).width(), w);
    const qreal wideToken = M::tokenSize(wideTag.title, 1, w, 0).height();
    EXPECT_EQ(M::sentenceHeight({wideTag, Part::text(QStringLiteral("。"))}, std::nullopt, w, 1),
              std::ceil(std::max(wideToken, text)));
    EXPECT_EQ(M::sentenceHeight({wideTag, Part::text(QStringLiteral(" ."))}, std::nullopt, w, 1),
              std::ceil(wideToken + 2 + text));
    EXPECT_EQ(M::sentenceHeight({}, std::nullopt, w, 2), 2 * M::bodyLineHeight());
}

TEST_F(CanvasTextMetrics, LongTokensWrapInsideAndCountAtMostTwoLines) {
    const qreal line = std::ceil(QFontMetricsF(systemFont(12)).lineSpacing());
    const QSizeF longToken = M::tokenSize(QString(QStringLiteral("longword ")).repeated(40), 1, 226.5, 0);
    EXPECT_LE(longToken.width(), 226.5);
    EXPECT_EQ(longToken.height(), std::max(18.0, 4 + 2 * line));
    const QSizeF shortToken = M::tokenSize(QStringLiteral("ab"), 1, 226.5, 17);
    EXPECT_EQ(shortToken.height(), std::max(18.0, 4 + line));
    EXPECT_EQ(shortToken.width(),
              std::ceil(17 + 14 +
                        std::ceil(QFontMetricsF(systemFont(12)).boundingRect(QStringLiteral("ab")).width())));
}

TEST_F(CanvasTextMetrics, TwoRowCardAddsTheRowGap) {
    RuleNode node = canvasNode(RuleNodeKind::action, {}, 2);
    const RuleFlowPreviewPresentations presentations{
        {node.instances[0].id, textPresentation(lineOfWidth(180, 220) + QStringLiteral(" and more"))},
        {node.instances[1].id,
         sentence({Part::text(QStringLiteral("Wait")), Part::tag(QStringLiteral("5 s"), true)})}};
    const QList<qreal> rows = M::previewRowHeights(node, presentations, 1);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(M::measuredHeight(node, presentations), card(2 + rows[0] + rows[1]));
}

} // namespace
} // namespace mivo::test
