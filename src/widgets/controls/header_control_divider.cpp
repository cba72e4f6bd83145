#include "widgets/controls/header_control_divider.h"

#include "widgets/environment/ui_environment.h"

#include <QPainter>

namespace mivo {

HeaderControlDivider::HeaderControlDivider(QWidget* parent)
    : QWidget(parent) {
    setFixedSize(1, 18);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void HeaderControlDivider::paintEvent(QPaintEvent*) {
    QColor color = appPaletteOf(this).secondaryText;
    color.setAlphaF(color.alphaF() * 0.1);
    QPainter(this).fillRect(rect(), color);
}

} // namespace mivo
