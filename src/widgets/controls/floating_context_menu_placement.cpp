#include "widgets/controls/floating_context_menu_placement.h"

#include <algorithm>
#include <array>

namespace mivo {

namespace {

/// The area of `menus` that `rect` covers.
qint64 coveredArea(const QRect& rect, const QList<QRect>& menus) {
    qint64 area = 0;
    for (const QRect& menu : menus) {
        const QRect overlap = rect.intersected(menu);
        area += qint64(overlap.width()) * overlap.height();
    }
    return area;
}

bool insideHorizontally(const QRect& rect, const QRect& screen) {
    return rect.left() >= screen.left() && rect.right() <= screen.right();
}

/// `rect` moved sideways into `screen`; a menu wider than the screen keeps its left edge on it.
QRect pushedInside(QRect rect, const QRect& screen) {
    rect.moveRight(std::min(rect.right(), screen.right()));
    rect.moveLeft(std::max(rect.left(), screen.left()));
    return rect;
}

} // namespace

QRect floatingSubmenuGeometry(QRect screen, QRect parent, QRect item, QSize size,
                              const QList<QRect>& ancestors) {
    int top = item.top();
    top = std::min(top, screen.bottom() + 1 - size.height());
    top = std::max(top, screen.top());

    QList<QRect> menus = ancestors;
    menus.prepend(parent);
    const std::array<QRect, 2> sides = {QRect(QPoint(parent.right() + 1, top), size),
                                        QRect(QPoint(parent.left() - size.width(), top), size)};
    for (const QRect& side : sides) {
        if (insideHorizontally(side, screen) && coveredArea(side, menus) == 0) {
            return side;
        }
    }
    const QRect right = pushedInside(sides[0], screen);
    const QRect left = pushedInside(sides[1], screen);
    return coveredArea(left, menus) < coveredArea(right, menus) ? left : right;
}

} // namespace mivo
