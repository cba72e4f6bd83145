#include "ui/run_cards/run_card_placement.h"

#include <algorithm>

namespace mivo::run_card_placement {

int nextStackIndex(const QList<int>& taken) {
    int index = 0;
    while (taken.contains(index)) {
        ++index;
    }
    return index;
}

QPoint cardOrigin(const QRect& visibleFrame, int cardHeight, int stackIndex) {
    // QRect::bottom() is one short of the edge.
    const int frameBottom = visibleFrame.y() + visibleFrame.height();
    const int frameRight = visibleFrame.x() + visibleFrame.width();
    const int stacked = visibleFrame.y() + edgeMargin + stackIndex * (cardHeight + stackSpacing);
    const int lowest = frameBottom - edgeMargin - cardHeight;
    return {frameRight - rightMargin - cardWidth, std::min(stacked, lowest)};
}

std::optional<QRect> chooseVisibleFrame(std::optional<QRect> focusedWindowScreen,
                                        std::optional<QRect> primary, const QList<QRect>& screens) {
    if (focusedWindowScreen) {
        return focusedWindowScreen;
    }
    if (primary) {
        return primary;
    }
    if (!screens.isEmpty()) {
        return screens.first();
    }
    return std::nullopt;
}

} // namespace mivo::run_card_placement
