#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

namespace mivo {

/// Where run cards go, as plain functions of the visible frame (y-down desktop coordinates).
namespace run_card_placement {

inline constexpr int cardWidth = 344;
/// Card heights with and without the Run and Cancel row.
inline constexpr int cardHeightWithButtons = 100;
inline constexpr int cardHeightWithoutButtons = 65;
inline constexpr int edgeMargin = 12;
inline constexpr int rightMargin = 16;
inline constexpr int stackSpacing = 4;

/// The smallest place (0, 1, 2, …) that none of `taken` holds.
int nextStackIndex(const QList<int>& taken);

/// The top-left corner of the visible card at `stackIndex`: 12 below the frame's top, each
/// further place one card (of this card's height) and 4 lower, but never lower than 12 above
/// the frame's bottom; its right edge 16 inside the frame's right edge.
QPoint cardOrigin(const QRect& visibleFrame, int cardHeight, int stackIndex);

/// The screen a card goes on, by the visible frames of the screens: that of the application's
/// focused window, else the primary, else the first; none without screens.
std::optional<QRect> chooseVisibleFrame(std::optional<QRect> focusedWindowScreen,
                                        std::optional<QRect> primary, const QList<QRect>& screens);

} // namespace run_card_placement

} // namespace mivo
