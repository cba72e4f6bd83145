#include "ui/controls/rule_component_inline_flow.h"
#include "ui/controls/rule_inline_line_field.h"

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

TEST(RuleComponentInlineFlowTest, AFieldWiderThanTheSentenceIsCutWithAnEllipsisInsideIt) {
    QWidget host;
    auto* column = new QVBoxLayout(&host);
    column->setContentsMargins(0, 0, 0, 0);
    auto* sentence = new QWidget;
    auto* flow = new RuleComponentInlineFlow(4, 4, sentence);
    flow->addPiece(block(60, 20));
    auto* field = new RuleInlineLineField(40, 900, Qt::AlignLeft);
    field->showText(QStringLiteral("/home/ada/Averyveryverylongfoldernamewithoutanyspaceinitatalltotheend"));
    flow->addPiece(field);
    column->addWidget(sentence);
    column->addStretch();
    host.resize(300, 200);
    host.show();
    QApplication::processEvents();
    EXPECT_EQ(host.width(), 300);
    EXPECT_LE(field->mapTo(&host, QPoint(field->width(), 0)).x(), 300);
    EXPECT_TRUE(field->shownText().endsWith(QChar(0x2026))) << field->shownText().toStdString();
}

} // namespace
} // namespace mivo
