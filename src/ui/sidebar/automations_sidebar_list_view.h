#pragma once

#include "platform/uuid_key.h"
#include "ui/sidebar/automations_sidebar_list_model.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QMenu>
#include <QMimeData>
#include <QPixmap>
#include <QPointer>
#include <QVariantAnimation>
#include <utility>
#include <vector>

namespace mivo {

class Clock;
class DragEscapeWatcher;
class InstantTooltipAnchor;
class SidebarRenameField;
class ThinScrollerInstaller;

/// Where the rows of the list stand, in content coordinates (y down): a 1-point insertion zone
/// before the first root entry and after every root entry, every row in a slot of its 32
/// points plus the row insets, and 12 points below the last zone.
struct SidebarListLayout {
    /// Top of each row's slot (the slot includes the row insets).
    std::vector<qreal> slotTops;
    qreal contentHeight = 0;

    static constexpr qreal slotHeight = 34;

    static SidebarListLayout make(const std::vector<SidebarRow>& rows);
    /// The row's painted rectangle at `width` (the list's padding and the row insets removed).
    static QRectF rowRect(qreal slotTop, qreal width);
    /// The first row whose slot reaches below `y`.
    int firstRowBelow(qreal y) const;
};

/// The sidebar's list: one painted view over the shown rows that draws only the rows in its
/// viewport, with the thin scroller. Clicks select rules and expand or collapse groups, a
/// secondary click opens the row's menu at the pointer, the incomplete mark opens its instant
/// tooltip, and the rename field (its only child widget) sits over the row being renamed.
/// Reorders slide each row from its old place to its new one; rows that appear fade in from a
/// 0.98 scale at their top, both with the application's curve.
class AutomationsSidebarListView final : public QAbstractScrollArea {
    Q_OBJECT
public:
    /// The tooltip's delays run on `clock`; both must outlive the view.
    AutomationsSidebarListView(AutomationsSidebarModel& sidebar, Clock& clock, QWidget* parent = nullptr);
    ~AutomationsSidebarListView() override;

    AutomationsSidebarListModel& listModel() { return m_listModel; }
    const SidebarListLayout& layout() const { return m_layout; }
    /// The row's rectangle in the viewport's coordinates, where it rests.
    QRectF rowRect(int row) const;
    /// The row under a viewport point, or -1.
    int rowAt(QPointF point) const;
    SidebarRenameField& renameField() const { return *m_renameField; }
    InstantTooltipAnchor& incompleteTooltip() const { return *m_tooltip; }
    /// The row menu currently open, if any.
    QMenu* openMenu() const { return m_openMenu; }
    bool isAnimating() const { return m_animation.state() == QAbstractAnimation::Running; }
    /// Puts every row where it rests at once.
    void finishAnimation() {
        if (isAnimating()) {
            m_animation.setCurrentTime(m_animation.duration());
        }
    }

    /// Runs a drag that carries `data` (owned by the starter from then on) under `preview`, and
    /// calls `finishDrag` when it ends. The default runs a `QDrag` with the move action; tests
    /// put one in that returns at once and end the drag themselves.
    using DragStarter = std::function<void(std::unique_ptr<QMimeData> data, QPixmap preview)>;
    void setDragStarter(DragStarter starter) { m_dragStarter = std::move(starter); }
    /// Starts a drag of the row, when it can be dragged.
    bool startDrag(int row);
    /// The drag this list started has ended (dropped anywhere, or cancelled): an Escape pressed
    /// while it ran cancels it, anything else commits what it staged.
    void finishDrag();
    /// Where a drag over this viewport point would go.
    SidebarDropTarget dropTargetAt(QPointF point) const;
    /// Half the height of the strips over the top and bottom edges of root rows while dragging.
    static constexpr qreal insertionStripReach = 7;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void relayout();
    void updateScrollRange();
    /// Scrolls the selected rule's row into view when the selection has moved to it since the
    /// last time (a rule just added may land below the rows shown). A selection whose row does
    /// not show yet is revealed once it does.
    void revealSelection();
    void reportListBottom();
    void syncRenameField();
    void placeRenameField();
    void setHoveredRow(int row);
    void configureTooltip();
    bool isOnIncompleteMark(int row, QPointF point) const;
    /// Whether the drag is the one this list started; other drags are refused.
    bool isOwnDrag(const QDropEvent* event) const;
    void moveDragTo(QPointF point);

    AutomationsSidebarModel& m_sidebar;
    AutomationsSidebarListModel m_listModel;
    SidebarListLayout m_layout;
    SidebarRenameField* m_renameField;
    InstantTooltipAnchor* m_tooltip;
    ThinScrollerInstaller* m_scroller;
    QPointer<QMenu> m_openMenu;
    std::optional<QUuid> m_revealedSelection;
    int m_hoveredRow = -1;
    int m_pressedRow = -1;
    QPointF m_pressPosition;
    DragStarter m_dragStarter;
    QPointer<QMimeData> m_dragData;
    std::optional<SidebarDropTarget> m_dragTarget;
    /// While a hover holds the dragged rule in a collapsed group: the span of content heights
    /// where that group's row took the drag before the rule's row left the list. The drag stays
    /// on the group there, as over the group's row where it stands now, however the rows moved
    /// up under the pointer.
    std::optional<std::pair<qreal, qreal>> m_heldGroupSpan;
    /// Watches the application's keys while a drag of this list runs.
    std::unique_ptr<DragEscapeWatcher> m_escapeWatcher;

    // The running structure animation: where each row came from, and which rows are new.
    QVariantAnimation m_animation;
    UuidHash<qreal> m_startOffsets;
    UuidSet m_appearing;
    /// The row index of every identifier in the current layout.
    UuidHash<int> m_previousIDs;
};

} // namespace mivo
