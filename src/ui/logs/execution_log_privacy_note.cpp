#include "ui/logs/execution_log_privacy_note.h"

#include <QPainter>

namespace mivo {

ExecutionLogPrivacyNote::ExecutionLogPrivacyNote(QWidget* parent)
    : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QString ExecutionLogPrivacyNote::shownText() const {
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

QSize ExecutionLogPrivacyNote::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

void ExecutionLogPrivacyNote::paintEvent(QPaintEvent*) {
    // QLabel would cut the line at its edge; the note ends in an ellipsis instead.
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownText());
}

} // namespace mivo
