#include "widgets/controls/native_menu_button.h"

#include <QEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace mivo {

namespace {

constexpr const char* hoveringProperty = "nativeMenuButtonIsHovering";

bool inside(QPointF point, QSizeF bounds) {
    return point.x() >= 0 && point.y() >= 0 && point.x() < bounds.width() && point.y() < bounds.height();
}

} // namespace

std::optional<bool> NativeMenuHoverTracker::report(bool hovering) {
    if (hovering == m_hovering) {
        return std::nullopt;
    }
    m_hovering = hovering;
    return hovering;
}

std::optional<bool> NativeMenuHoverTracker::setHoverRegion(NativeMenuButtonHoverRegion region) {
    m_region = region;
    if (region.kind == NativeMenuButtonHoverRegion::Kind::none) {
        return report(false);
    }
    return std::nullopt;
}

std::optional<bool> NativeMenuHoverTracker::pointerMoved(QPointF point, QSizeF bounds) {
    if (!inside(point, bounds)) {
        return report(false);
    }
    switch (m_region.kind) {
    case NativeMenuButtonHoverRegion::Kind::entireControl:
        return report(true);
    case NativeMenuButtonHoverRegion::Kind::none:
        return report(false);
    case NativeMenuButtonHoverRegion::Kind::trailing: {
        const qreal reach = qMin(bounds.width(), qMax(m_region.width, 0.0));
        return report(point.x() >= bounds.width() - reach);
    }
    }
    return std::nullopt;
}

std::optional<bool> NativeMenuHoverTracker::pointerExited() { return report(false); }

QPointF nativeMenuLocation(NativeMenuPresentationAnchor anchor, std::optional<QPointF> click, QSizeF bounds) {
    if (anchor == NativeMenuPresentationAnchor::cursor) {
        return click.value_or(QPointF(bounds.width() / 2, 0));
    }
    return {0, 0};
}

NativeMenuButton::NativeMenuButton(QList<FloatingContextMenuItem> items, NativeMenuPresentationAnchor anchor,
                                   NativeMenuButtonHoverRegion hoverRegion, QWidget* label, QWidget* parent)
    : QWidget(parent)
    , m_items(std::move(items))
    , m_anchor(anchor)
    , m_label(label)
    , m_overlay(new QWidget(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_label);
    m_label->setProperty(hoveringProperty, false);
    // An invisible cover over the whole label takes the clicks and follows the pointer.
    m_overlay->setMouseTracking(true);
    m_overlay->setAttribute(Qt::WA_NoSystemBackground);
    m_overlay->installEventFilter(this);
    m_overlay->raise();
    m_tracker.setHoverRegion(hoverRegion);
}

void NativeMenuButton::setHoverRegion(NativeMenuButtonHoverRegion region) {
    apply(m_tracker.setHoverRegion(region));
}

bool NativeMenuButton::isHovering(const QWidget* label) {
    return label && label->property(hoveringProperty).toBool();
}

QMenu* NativeMenuButton::showMenu(std::optional<QPointF> click) {
    QMenu* menu = m_controller.makeMenu(m_items, this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(mapToGlobal(nativeMenuLocation(m_anchor, click, size()).toPoint()));
    return menu;
}

void NativeMenuButton::apply(std::optional<bool> change) {
    if (!change) {
        return;
    }
    m_label->setProperty(hoveringProperty, *change);
    m_label->update();
    emit hoveringChanged(*change);
}

void NativeMenuButton::resizeEvent(QResizeEvent*) {
    m_overlay->setGeometry(rect());
    m_overlay->raise();
}

bool NativeMenuButton::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_overlay) {
        return false;
    }
    switch (event->type()) {
    case QEvent::Enter:
        apply(m_tracker.pointerMoved(static_cast<QEnterEvent*>(event)->position(), size()));
        break;
    case QEvent::MouseMove:
        apply(m_tracker.pointerMoved(static_cast<QMouseEvent*>(event)->position(), size()));
        break;
    case QEvent::Leave:
        apply(m_tracker.pointerExited());
        break;
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            showMenu(static_cast<QMouseEvent*>(event)->position());
            return true;
        }
        break;
    default:
        break;
    }
    return false;
}

} // namespace mivo
