#pragma once

#include "widgets/controls/floating_context_menu.h"

#include <QPointF>
#include <QSizeF>
#include <QWidget>
#include <optional>

namespace mivo {

/// Where a menu button's menu opens.
enum class NativeMenuPresentationAnchor {
    /// At the control's leading top corner.
    controlLeading,
    /// Where the click was.
    cursor,
};

/// Which part of a menu button counts as hovered.
struct NativeMenuButtonHoverRegion {
    enum class Kind { trailing, none, entireControl };
    Kind kind = Kind::none;
    /// For `trailing`: how far from the trailing edge the region reaches.
    qreal width = 0;

    static NativeMenuButtonHoverRegion trailing(qreal width) { return {Kind::trailing, width}; }
    static NativeMenuButtonHoverRegion none() { return {Kind::none, 0}; }
    static NativeMenuButtonHoverRegion entireControl() { return {Kind::entireControl, 0}; }
    bool operator==(const NativeMenuButtonHoverRegion&) const = default;
};

/// Decides whether the pointer is over a menu button's hover region, reporting only changes.
class NativeMenuHoverTracker {
public:
    bool isHoveringRegion() const { return m_hovering; }
    const NativeMenuButtonHoverRegion& hoverRegion() const { return m_region; }

    /// Returns the new state when it changed. Switching to `none` while hovered reports false.
    std::optional<bool> setHoverRegion(NativeMenuButtonHoverRegion region);
    /// The pointer at `point` (control coordinates, origin top left) over a control of
    /// `bounds`; a point on the trailing or bottom edge lies outside.
    std::optional<bool> pointerMoved(QPointF point, QSizeF bounds);
    std::optional<bool> pointerExited();

private:
    std::optional<bool> report(bool hovering);

    NativeMenuButtonHoverRegion m_region;
    bool m_hovering = false;
};

/// Where the menu's top-left corner goes in a control of `bounds`, for a click at `click`.
QPointF nativeMenuLocation(NativeMenuPresentationAnchor anchor, std::optional<QPointF> click, QSizeF bounds);

/// Turns a label widget into a control that opens a menu of `items` when clicked anywhere on
/// it. The label is drawn unchanged; it learns whether the pointer is over the hover region
/// through `isHovering(label)` (and `hoveringChanged`), so it can show a hover look for just
/// that region.
class NativeMenuButton final : public QWidget {
    Q_OBJECT
public:
    NativeMenuButton(QList<FloatingContextMenuItem> items, NativeMenuPresentationAnchor anchor,
                     NativeMenuButtonHoverRegion hoverRegion, QWidget* label, QWidget* parent = nullptr);

    void setItems(QList<FloatingContextMenuItem> items) { m_items = std::move(items); }
    void setPresentationAnchor(NativeMenuPresentationAnchor anchor) { m_anchor = anchor; }
    void setHoverRegion(NativeMenuButtonHoverRegion region);

    QWidget* label() const { return m_label; }
    bool isHovering() const { return m_tracker.isHoveringRegion(); }
    /// Whether `label`'s menu button has the pointer over its hover region; false for a label
    /// outside any menu button.
    static bool isHovering(const QWidget* label);

    /// Opens the menu for a click at `click` (none: no current event); it deletes itself once
    /// closed.
    QMenu* showMenu(std::optional<QPointF> click = std::nullopt);

signals:
    void hoveringChanged(bool hovering);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void apply(std::optional<bool> change);

    QList<FloatingContextMenuItem> m_items;
    NativeMenuPresentationAnchor m_anchor;
    QWidget* m_label;
    QWidget* m_overlay;
    NativeMenuHoverTracker m_tracker;
    FloatingContextMenuMenuController m_controller;
};

} // namespace mivo
