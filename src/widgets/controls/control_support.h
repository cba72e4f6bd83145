#pragma once

#include <QColor>
#include <chrono>

namespace mivo {

/// `color` with its opacity multiplied by `opacity`.
QColor withOpacity(QColor color, qreal opacity);

/// How long the hover and press looks take to change (ease-out).
inline constexpr std::chrono::milliseconds hoverTransitionDuration{120};
inline constexpr std::chrono::milliseconds pressTransitionDuration{100};

} // namespace mivo
