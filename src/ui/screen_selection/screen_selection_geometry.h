#pragma once

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <optional>

namespace mivo {

/// Where the instruction card of a selection overlay and its parts go, in the overlay's
/// coordinates (top-left origin, one pixel per point).
struct ScreenSelectionCardLayout {
    QRect card;
    /// Inside the card.
    QRect title;
    QRect subtitle;
    QRect close;

    friend bool operator==(const ScreenSelectionCardLayout&, const ScreenSelectionCardLayout&) = default;
};

/// The card centred 44 points below the top of a screen of `size`, 440 × 82.
ScreenSelectionCardLayout screenSelectionCardLayout(QSize size);

/// The rectangle dragged from `start` to `current`: the smallest one with whole-number edges
/// that holds both points. Not clipped to the screen.
QRect draggedSelectionRect(QPointF start, QPointF current);

/// The pixels of a still picture of a screen of `screenSize` points that `region` (points from
/// the screen's top-left corner) covers, inside the picture; none when nothing of at least one
/// pixel is left.
std::optional<QRect> frozenPictureCrop(QSize pictureSize, QRectF region, QSizeF screenSize);

/// The picture cut to `region` as `frozenPictureCrop` finds it; none without picture or crop.
std::optional<QImage> cropFrozenPicture(const QImage& picture, QRectF region, QSizeF screenSize);

/// The whole point a click at `position` (points from the top-left corner of a screen of
/// `screenSize`) selects: clamped to the screen's last column and row, halves away from zero.
QPoint selectedScreenPoint(QPointF position, QSizeF screenSize);

/// "X: 12  Y: 34".
QString screenPointLabelText(QPoint point);

/// The box of the pointer's coordinate label for a text of `textSize`: right of and below the
/// pointer, left of it near the right edge, above it near the bottom edge.
QRectF screenPointLabelBox(QPointF pointer, QSizeF textSize, QSizeF screenSize);

} // namespace mivo
