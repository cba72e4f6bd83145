#include "widgets/controls/instant_tooltip_bubble.h"

#include "widgets/controls/emphasized_text.h"

#include <QAbstractTextDocumentLayout>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <cmath>

namespace mivo {

InstantTooltipLayout InstantTooltipLayout::forTextSize(QSizeF measured) {
    InstantTooltipLayout layout;
    layout.textSize = QSizeF(std::ceil(measured.width()), std::ceil(measured.height()));
    layout.bubbleSize =
        QSizeF(std::min(layout.textSize.width() + 20, maximumBubbleWidth), layout.textSize.height() + 17);
    layout.windowSize = layout.bubbleSize + QSizeF(2 * margin, 2 * margin);
    return layout;
}

void fillTooltipDocument(QTextDocument& document, const InstantTooltipContent& content, const QColor& label) {
    document.clear();
    document.setDocumentMargin(0);
    QTextOption option = document.defaultTextOption();
    option.setAlignment(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document.setDefaultTextOption(option);

    const QTextCharFormat regular = tooltipTextFormat(QFont::Normal, label);
    const QTextCharFormat semibold = tooltipTextFormat(QFont::DemiBold, label);
    QTextCursor cursor(&document);
    QTextBlockFormat block;
    block.setAlignment(Qt::AlignHCenter);
    block.setLineHeight(1, QTextBlockFormat::LineDistanceHeight);
    cursor.setBlockFormat(block);
    cursor.setBlockCharFormat(regular);
    if (content.title) {
        cursor.insertText(*content.title, semibold);
        if (!content.text.isEmpty()) {
            cursor.insertText(QStringLiteral(" "), regular);
        }
    }
    const int bodyStart = cursor.position();
    insertEmphasizedText(cursor, content.text, regular, semibold);

    if (content.highlightedPrefix && !content.highlightedPrefix->isEmpty() && content.highlightColor &&
        content.text.startsWith(*content.highlightedPrefix)) {
        // The range is the prefix as written; markers inside it would move it, so it stops at the end.
        const int end = std::min<int>(bodyStart + int(content.highlightedPrefix->size()), cursor.position());
        QTextCursor highlight(&document);
        highlight.setPosition(bodyStart);
        highlight.setPosition(end, QTextCursor::KeepAnchor);
        QColor color = *content.highlightColor;
        color.setAlphaF(float(color.alphaF() * 0.85));
        QTextCharFormat format;
        format.setForeground(color);
        highlight.mergeCharFormat(format);
    }
}

QSizeF measureTooltipText(const InstantTooltipContent& content, qreal width, const QColor& label) {
    QTextDocument document;
    fillTooltipDocument(document, content, label);
    document.setTextWidth(width);
    return QSizeF(document.idealWidth(), document.documentLayout()->documentSize().height());
}

InstantTooltipLayout tooltipLayout(const InstantTooltipContent& content, const QColor& label) {
    return InstantTooltipLayout::forTextSize(
        measureTooltipText(content, InstantTooltipLayout::wrapWidth, label));
}

InstantTooltipTextView::InstantTooltipTextView(QWidget* parent)
    : QTextEdit(parent) {
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUndoRedoEnabled(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("background: transparent"));
    document()->setDocumentMargin(0);
}

void InstantTooltipTextView::setContent(const InstantTooltipContent& content, const QColor& label) {
    if (m_hasContent && content == m_content && label == m_label) {
        return;
    }
    m_hasContent = true;
    m_content = content;
    m_label = label;
    fillTooltipDocument(*document(), content, label);
}

QMimeData* InstantTooltipTextView::createMimeDataFromSelection() const {
    auto* data = new QMimeData;
    data->setText(withoutPathJoiners(textCursor().selection().toPlainText()));
    return data;
}

} // namespace mivo
