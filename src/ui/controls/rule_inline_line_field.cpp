#include "ui/controls/rule_inline_line_field.h"

#include "ui/controls/rule_inline_control_shell.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <cmath>

namespace mivo {

RuleInlineLineField::RuleInlineLineField(qreal minimumWidth, qreal maximumWidth, Qt::Alignment alignment,
                                         QWidget* parent)
    : QLineEdit(parent)
    , m_minimumWidth(minimumWidth)
    , m_maximumWidth(maximumWidth) {
    setFrame(false);
    setFont(ruleInlineControlFont());
    setAlignment(alignment | Qt::AlignVCenter);
    setTextMargins(0, 0, 0, 0);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    QPalette colors = palette();
    colors.setColor(QPalette::Base, Qt::transparent);
    setPalette(colors);
    connect(this, &QLineEdit::textChanged, this, [this] { updateGeometry(); });
}

void RuleInlineLineField::setTextColor(const QColor& color) {
    QPalette colors = palette();
    if (colors.color(QPalette::Text) != color) {
        colors.setColor(QPalette::Text, color);
        setPalette(colors);
    }
}

void RuleInlineLineField::showText(const QString& text) {
    if (text != this->text()) {
        const QSignalBlocker blocker(this);
        setText(text);
        if (!hasFocus()) {
            setCursorPosition(0);
        }
        updateGeometry();
    }
}

namespace {

/// The part of a line field its text is drawn in (QLineEdit keeps 2 pixels on either side).
QRect textArea(const QLineEdit& field) {
    return field.contentsRect().marginsRemoved(field.textMargins()).adjusted(2, 0, -2, 0);
}

} // namespace

QString RuleInlineLineField::shownText() const {
    const QFontMetricsF metrics(font());
    const qreal room = textArea(*this).width();
    return metrics.horizontalAdvance(text()) <= room ? text()
                                                     : metrics.elidedText(text(), Qt::ElideRight, room);
}

void RuleInlineLineField::paintEvent(QPaintEvent* event) {
    const QString shown = shownText();
    if (hasFocus() || shown == text()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(textArea(*this), int(Qt::AlignLeft | Qt::AlignVCenter) | Qt::TextSingleLine, shown);
}

QSize RuleInlineLineField::sizeHint() const {
    const QFontMetricsF metrics(font());
    const QString shown = text().isEmpty() ? placeholderText() : text();
    const qreal width = std::clamp(metrics.horizontalAdvance(shown) + 6, m_minimumWidth, m_maximumWidth);
    return {static_cast<int>(std::ceil(width)), RuleInlineControlMetrics::height};
}

QSize RuleInlineLineField::minimumSizeHint() const {
    const QSize hint = sizeHint();
    return {std::min(hint.width(), int(std::ceil(m_minimumWidth))), hint.height()};
}

void RuleInlineLineField::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    emit focusChanged(true);
}

void RuleInlineLineField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    setCursorPosition(0);
    emit focusChanged(false);
}

void RuleInlineLineField::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (m_submit) {
            m_submit();
        }
        clearFocus();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace mivo
