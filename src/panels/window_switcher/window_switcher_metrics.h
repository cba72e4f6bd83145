#pragma once

#include "actions/windows/window_switcher_presenter.h"

#include <QSize>

/// The window switcher's measures, in points.
namespace mivo::window_switcher_metrics {

constexpr int rowHeight = 28;
/// The list shows at most this many rows; the grid at most three rows of five cells.
constexpr int maximumListHeight = 448;
constexpr int gridColumns = 5;
constexpr int cellWidth = 104;
constexpr int cellHeight = 96;
constexpr int gridSpacing = 8;
constexpr int maximumGridRows = 3;
/// Around the switcher's content, inside the glass.
constexpr int contentPadding = 8;
/// Under the item area: the divider, the footer's top padding and the footer.
constexpr int dividerHeight = 1;
constexpr int footerTopPadding = 6;
constexpr int footerHeight = 24;
constexpr int belowItemArea = dividerHeight + footerTopPadding + footerHeight;
/// The glass surface's clear margin on every side.
constexpr int surfaceMargin = 40;

/// The width of the items and the footer: 560 for the list, 576 for the grid.
int contentWidth(WindowSwitcherPresentationLayout layout);
/// The rows of the grid for `count` items: one for none, at most three.
int gridRows(qsizetype count);
/// The height of the list or grid for `count` items (all items, so filtering never resizes).
int itemAreaHeight(qsizetype count, WindowSwitcherPresentationLayout layout);
/// The panel window's size: the content, its padding and the surface's margin.
QSize panelSize(qsizetype count, WindowSwitcherPresentationLayout layout);
/// How many items fit without scrolling: 16 rows of the list, 15 cells of the grid.
qsizetype visibleCapacity(WindowSwitcherPresentationLayout layout);

} // namespace mivo::window_switcher_metrics
