#include "panels/window_switcher/window_switcher_metrics.h"

#include <algorithm>

namespace mivo::window_switcher_metrics {

int contentWidth(WindowSwitcherPresentationLayout layout) {
    return layout == WindowSwitcherPresentationLayout::vertical ? 560 : 576;
}

int gridRows(qsizetype count) {
    if (count <= 0) {
        return 1;
    }
    return int(std::min<qsizetype>((count + gridColumns - 1) / gridColumns, maximumGridRows));
}

int itemAreaHeight(qsizetype count, WindowSwitcherPresentationLayout layout) {
    if (layout == WindowSwitcherPresentationLayout::vertical) {
        return int(std::clamp<qsizetype>(rowHeight * count, rowHeight, maximumListHeight));
    }
    const int rows = gridRows(count);
    return rows * cellHeight + (rows - 1) * gridSpacing + 2 * gridSpacing;
}

QSize panelSize(qsizetype count, WindowSwitcherPresentationLayout layout) {
    const int outside = 2 * (contentPadding + surfaceMargin);
    return {contentWidth(layout) + outside, itemAreaHeight(count, layout) + belowItemArea + outside};
}

qsizetype visibleCapacity(WindowSwitcherPresentationLayout layout) {
    return layout == WindowSwitcherPresentationLayout::vertical ? maximumListHeight / rowHeight
                                                                : gridColumns * maximumGridRows;
}

} // namespace mivo::window_switcher_metrics
