#include "widgets/controls/control_support.h"

#include <QGuiApplication>
#include <QPaintDevice>
#include <QScreen>

namespace mivo {

QFont systemFont(qreal size, QFont::Weight weight, const QPaintDevice* device) {
    QFont font = sizedFont(QGuiApplication::font(), size, device);
    font.setWeight(weight);
    return font;
}

QFont sizedFont(QFont base, qreal size, const QPaintDevice* device) {
    qreal dpi = 96;
    if (device) {
        dpi = device->logicalDpiY();
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        dpi = screen->logicalDotsPerInchY();
    }
    base.setPointSizeF(size * 72 / dpi);
    return base;
}

QColor withOpacity(QColor color, qreal opacity) {
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

} // namespace mivo
