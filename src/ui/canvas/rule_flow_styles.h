#pragma once

#include "ui/canvas/rule_flow_editor_state.h"
#include "widgets/environment/ui_environment.h"

#include <QPainterPath>
#include <QRectF>

class QGraphicsItem;
class QPainter;

// The small shared styles of the canvas: its background, the card shape, the line-up of a
// preview row's marker with the row's first text line, how card frame reports combine, and
// where the canvas's items find their environment. Main thread.

namespace mivo {

namespace RuleFlowStyles {

/// Corner radius of a card and of the pieces drawn in the card's shape.
inline constexpr qreal nodeCornerRadius = 12;

/// The canvas background: the palette's `canvasBackground` over all of `rect`, no grid lines.
void paintGridBackground(QPainter& painter, const QRectF& rect, const AppPalette& palette);

/// The card shape in `rect`: a rectangle with 12-point rounded corners.
QPainterPath nodeBackgroundPath(const QRectF& rect);

/// Where a preview row's marker of `markerHeight` goes so that its middle lines up with the
/// middle of the text's first line (`firstLineCentre` from the text's top); a text that names
/// no first line lines the marker up with its own middle (`textHeight` / 2).
qreal previewMarkerTop(qreal markerHeight, std::optional<qreal> firstLineCentre, qreal textHeight);

/// Merges a card's frame report into the combined one; for a node both hold, `next` wins.
void combineNodeFrames(RuleFlowNodeFrames& combined, const RuleFlowNodeFrames& next);

/// The first view showing the item's scene, or null; a canvas item draws with its palette
/// (`appPaletteOf`).
const QWidget* viewOf(const QGraphicsItem& item);
/// The environment a canvas item sees: that of the first view showing its scene, else every
/// key at its default.
UiEnvironment environmentOf(const QGraphicsItem& item);

} // namespace RuleFlowStyles

} // namespace mivo
