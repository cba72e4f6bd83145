#include "widgets/controls/control_support.h"

namespace mivo {

QColor withOpacity(QColor color, qreal opacity) {
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

} // namespace mivo
