#include "ui/screen_selection/screen_selection_geometry.h"

#include <algorithm>
#include <cmath>

namespace mivo {

namespace {

constexpr int cardWidth = 440;
constexpr int cardHeight = 82;
constexpr int cardTop = 44;
/// The label box's distance from the pointer and the margin it keeps from the screen's edges.
constexpr double labelOffset = 12;
constexpr double labelMargin = 8;

/// The smallest rectangle with whole-number edges that holds `rect`.
QRect integralRect(const QRectF& rect) {
    const double left = std::floor(rect.left());
    const double top = std::floor(rect.top());
    const double right = std::ceil(rect.right());
    const double bottom = std::ceil(rect.bottom());
    return QRect(QPoint(int(left), int(top)), QSize(int(right - left), int(bottom - top)));
}

} // namespace

ScreenSelectionCardLayout screenSelectionCardLayout(QSize size) {
    return {QRect((size.width() - cardWidth) / 2, cardTop, cardWidth, cardHeight), QRect(24, 11, 368, 24),
            QRect(18, 47, 404, 18), QRect(402, 14, 18, 18)};
}

QRect draggedSelectionRect(QPointF start, QPointF current) {
    const QRectF rect(QPointF(std::min(start.x(), current.x()), std::min(start.y(), current.y())),
                      QSizeF(std::abs(current.x() - start.x()), std::abs(current.y() - start.y())));
    return integralRect(rect);
}

std::optional<QRect> frozenPictureCrop(QSize pictureSize, QRectF region, QSizeF screenSize) {
    if (pictureSize.isEmpty() || !(screenSize.width() > 0) || !(screenSize.height() > 0)) {
        return std::nullopt;
    }
    const double horizontal = pictureSize.width() / screenSize.width();
    const double vertical = pictureSize.height() / screenSize.height();
    const QRectF pixels(region.x() * horizontal, region.y() * vertical, region.width() * horizontal,
                        region.height() * vertical);
    const QRect crop = integralRect(pixels).intersected(QRect(QPoint(0, 0), pictureSize));
    if (crop.width() < 1 || crop.height() < 1) {
        return std::nullopt;
    }
    return crop;
}

std::optional<QImage> cropFrozenPicture(const QImage& picture, QRectF region, QSizeF screenSize) {
    if (picture.isNull()) {
        return std::nullopt;
    }
    const auto crop = frozenPictureCrop(picture.size(), region, screenSize);
    if (!crop) {
        return std::nullopt;
    }
    return picture.copy(*crop);
}

QPoint selectedScreenPoint(QPointF position, QSizeF screenSize) {
    const double largestX = std::max(screenSize.width() - 1, 0.0);
    const double largestY = std::max(screenSize.height() - 1, 0.0);
    const double x = position.x() <= 0 ? 0 : std::min(position.x(), largestX);
    const double y = position.y() <= 0 ? 0 : std::min(position.y(), largestY);
    return QPoint(int(std::round(x)), int(std::round(y)));
}

QString screenPointLabelText(QPoint point) {
    return QStringLiteral("X: %1  Y: %2").arg(point.x()).arg(point.y());
}

QRectF screenPointLabelBox(QPointF pointer, QSizeF textSize, QSizeF screenSize) {
    const QSizeF box(textSize.width() + 16, textSize.height() + 10);
    double x = pointer.x() + labelOffset;
    double y = pointer.y() + labelOffset;
    if (x + box.width() > screenSize.width() - labelMargin) {
        x = pointer.x() - box.width() - labelOffset;
    }
    if (y + box.height() > screenSize.height() - labelMargin) {
        y = pointer.y() - box.height() - labelOffset;
    }
    return QRectF(QPointF(x, y), box);
}

} // namespace mivo
