#pragma once

#include "widgets/theme/app_palette.h"

#include <chrono>

namespace mivo {

/// How long the hover and press looks take to change (ease-out).
inline constexpr std::chrono::milliseconds hoverTransitionDuration{120};
inline constexpr std::chrono::milliseconds pressTransitionDuration{100};

} // namespace mivo
