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
    const QRect right(QPoint(parent.right() + 1, top), size);
    const QRect left(QPoint(parent.left() - size.width(), top), size);
    // Turning back would stack the menu in the column of the menus it came from, where it reads
    // as part of them even when it covers none.
    const bool cascadesLeft = !ancestors.isEmpty() && parent.center().x() < ancestors.first().center().x();
    const std::array<QRect, 2> sides = cascadesLeft ? std::array{left, right} : std::array{right, left};
    for (const QRect& side : sides) {
        if (insideHorizontally(side, screen) && coveredArea(side, menus) == 0) {
            return side;
        }
    }
    const QRect pushedRight = pushedInside(right, screen);
    const QRect pushedLeft = pushedInside(left, screen);
    return coveredArea(pushedLeft, menus) < coveredArea(pushedRight, menus) ? pushedLeft : pushedRight;
}

} // namespace mivo
