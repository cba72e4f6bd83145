#include "widgets/theme/system_font.h"

#include <QGuiApplication>
#include <QScreen>

namespace mivo {

QFont systemFont(qreal size, QFont::Weight weight) {
    QFont font = QGuiApplication::font();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    font.setPointSizeF(size * 72.0 / dpi);
    font.setWeight(weight);
    return font;
}

} // namespace mivo
