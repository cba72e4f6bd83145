#pragma once

#include <QColor>
#include <QFont>
#include <QSizeF>
#include <chrono>

class QPaintDevice;

namespace mivo {

/// The system font whose size `size` is its pixel height: a point of the interface is one
/// device-independent pixel, so the point size is scaled by 72 / logical dpi (`setPointSize(n)`
/// would draw a third larger at 96 dpi). `device` gives the dpi; without one the primary
/// screen's.
QFont systemFont(qreal size, QFont::Weight weight = QFont::Normal, const QPaintDevice* device = nullptr);

/// `base` at the size whose pixel height is `size`, as `systemFont` does.
QFont sizedFont(QFont base, qreal size, const QPaintDevice* device = nullptr);

/// `color` with its opacity multiplied by `opacity`.
QColor withOpacity(QColor color, qreal opacity);

/// How long the hover and press looks take to change (ease-out).
inline constexpr std::chrono::milliseconds hoverTransitionDuration{120};
inline constexpr std::chrono::milliseconds pressTransitionDuration{100};

} // namespace mivo
