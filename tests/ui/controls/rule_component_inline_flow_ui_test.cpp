#include "ui/controls/rule_component_inline_flow.h"

#include <QApplication>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace mivo {
namespace {

QWidget* block(int width, int height) {
    auto* widget = new QWidget;
    widget->setFixedSize(width, height);
    return widget;
}

TEST(RuleComponentInlineFlowTest, TakesTheHeightItsRowsNeedWhateverItIsOffered) {
    QWidget sentence;
    auto* flow = new RuleComponentInlineFlow(4, 4, &sentence);
    flow->addPiece(block(200, 20));
    flow->addPiece(block(200, 20));
    EXPECT_EQ(flow->sizeHint(), QSize(404, 20));
    EXPECT_EQ(flow->heightForWidth(300), 44);

    flow->setGeometry(QRect(0, 0, 300, 10));
    EXPECT_EQ(flow->itemAt(1)->geometry(), QRect(0, 24, 200, 20));
    EXPECT_EQ(*flow->firstLineCenter(), 10);

    // In a column the sentence gets 300 × 44.
    QWidget host;
    auto* column = new QVBoxLayout(&host);
    column->setContentsMargins(0, 0, 0, 0);
    auto* inner = new QWidget;
    auto* innerFlow = new RuleComponentInlineFlow(4, 4, inner);
    innerFlow->addPiece(block(200, 20));
    innerFlow->addPiece(block(200, 20));
    column->addWidget(inner);
    column->addStretch();
    host.resize(300, 200);
    host.show();
    QApplication::processEvents();
    EXPECT_EQ(inner->size(), QSize(300, 44));
}

TEST(RuleComponentInlineFlowTest, JoinedPiecesMoveTogether) {
    QWidget sentence;
    auto* flow = new RuleComponentInlineFlow(4, 2, &sentence);
    flow->addPiece(block(60, 18));
    flow->addPiece(block(30, 18), {false, true, false});
    flow->addPiece(block(30, 18));
    flow->addPiece(block(5, 18), {false, false, true});
    flow->setGeometry(QRect(0, 0, 100, 100));
    EXPECT_EQ(flow->itemAt(1)->geometry().topLeft(), QPoint(0, 20));
    EXPECT_EQ(flow->itemAt(2)->geometry().topLeft(), QPoint(30, 20));
    EXPECT_EQ(flow->itemAt(3)->geometry().topLeft(), QPoint(60, 20));
}

} // namespace
} // namespace mivo
