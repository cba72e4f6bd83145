#include "ui/sidebar/automations_sidebar_list_view.h"

#include "ui/sidebar/sidebar_rename_field.h"
#include "ui/sidebar/sidebar_row_painter.h"
#include "widgets/controls/floating_context_menu.h"
#include "widgets/controls/instant_tooltip.h"
#include "widgets/controls/thin_scroller.h"
#include "widgets/environment/app_ui_text.h"
#include "widgets/environment/rule_flow_animation.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/theme/system_font.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDropEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>

namespace mivo {

/// Notes an Escape pressed anywhere in the application during a drag. Put in front of the
/// application's other filters (the platform's drag eats every key), it only looks.
class DragEscapeWatcher final : public QObject {
public:
    DragEscapeWatcher() { watch(); }
    ~DragEscapeWatcher() override { qApp->removeEventFilter(this); }
    /// Installing again puts this filter in front of those installed since.
    void watch() { qApp->installEventFilter(this); }
    bool sawEscape() const { return m_sawEscape; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            m_sawEscape = true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_sawEscape = false;
};

namespace {

using Metrics = AutomationsSidebarMetrics;

constexpr qreal appearingScale = 0.98;

} // namespace

SidebarListLayout SidebarListLayout::make(const std::vector<SidebarRow>& rows) {
    SidebarListLayout layout;
    layout.slotTops.reserve(rows.size());
    qreal y = Metrics::insertionZoneHeight;
    for (size_t i = 0; i < rows.size(); ++i) {
        layout.slotTops.push_back(y);
        y += slotHeight;
        // The insertion zone after a root entry (a group's entry ends after its last shown rule).
        if (i + 1 == rows.size() || rows[i + 1].rootIndex != rows[i].rootIndex) {
            y += Metrics::insertionZoneHeight;
        }
    }
    layout.contentHeight = y + Metrics::listBottomPadding;
    return layout;
}

QRectF SidebarListLayout::rowRect(qreal slotTop, qreal width) {
    const qreal left = Metrics::contentHorizontalPadding + Metrics::rowInsets.left();
    const qreal right = width - Metrics::contentHorizontalPadding - Metrics::rowInsets.right();
    return QRectF(left, slotTop + Metrics::rowInsets.top(), qMax(0.0, right - left), Metrics::rowHeight);
}

int SidebarListLayout::firstRowBelow(qreal y) const {
    const auto found = std::upper_bound(slotTops.begin(), slotTops.end(), y - slotHeight);
    return int(found - slotTops.begin());
}

AutomationsSidebarListView::AutomationsSidebarListView(AutomationsSidebarModel& sidebar, Clock& clock,
                                                       QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_sidebar(sidebar)
    , m_listModel(sidebar) {
    setFrameShape(QFrame::NoFrame);
    // Clicks on rows must not take the focus from an open rename field; the list has no keyboard
    // use of its own.
    setFocusPolicy(Qt::NoFocus);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setSingleStep(40);
    m_renameField = new SidebarRenameField(viewport());
    connect(m_renameField, &SidebarRenameField::committed, this,
            [this](const QUuid& id, const QString& title) {
                if (m_sidebar.renamingRuleID() == id) {
                    m_sidebar.commitRuleRename(id, title);
                } else if (m_sidebar.renamingGroupID() == id) {
                    m_sidebar.commitGroupRename(id, title);
                }
            });
    connect(m_renameField, &SidebarRenameField::cancelled, this, [this](const QUuid& id) {
        if (m_sidebar.renamingRuleID() == id) {
            m_sidebar.cancelRuleRename();
        } else if (m_sidebar.renamingGroupID() == id) {
            m_sidebar.cancelGroupRename();
        }
    });
    InstantTooltipConfiguration tooltip;
    tooltip.isEnabled = false;
    tooltip.placement = InstantTooltipPlacement::CursorBottom;
    m_tooltip = new InstantTooltipAnchor(*viewport(), clock, tooltip);
    m_scroller = new ThinScrollerInstaller(*this);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    m_dragStarter = [this](std::unique_ptr<QMimeData> data, QPixmap preview) {
        auto* drag = new QDrag(this);
        drag->setMimeData(data.release());
        drag->setPixmap(preview);
        drag->setHotSpot(QPoint(preview.width() / 2, preview.height() / 2) / preview.devicePixelRatio());
        drag->exec(Qt::MoveAction);
        finishDrag();
    };

    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    m_animation.setDuration(int(ruleFlowEaseOutDuration.count()));
    m_animation.setEasingCurve(ruleFlowEaseOut());
    connect(&m_animation, &QVariantAnimation::valueChanged, viewport(), qOverload<>(&QWidget::update));
    connect(&m_animation, &QVariantAnimation::finished, this, [this] {
        m_startOffsets.clear();
        m_appearing.clear();
        viewport()->update();
    });

    connect(&m_listModel, &QAbstractItemModel::modelReset, this, &AutomationsSidebarListView::relayout);
    connect(&m_listModel, &QAbstractItemModel::dataChanged, this, [this] {
        syncRenameField();
        configureTooltip();
        revealSelection();
        viewport()->update();
    });
    m_layout = SidebarListLayout::make(m_listModel.sidebarRows());
    for (int i = 0; i < int(m_listModel.sidebarRows().size()); ++i) {
        m_previousIDs.insert(m_listModel.sidebarRow(i).id, i);
    }
    updateScrollRange();
    syncRenameField();
}

AutomationsSidebarListView::~AutomationsSidebarListView() = default;

QSize AutomationsSidebarListView::sizeHint() const { return {260, 400}; }

QRectF AutomationsSidebarListView::rowRect(int row) const {
    if (row < 0 || row >= int(m_layout.slotTops.size())) {
        return {};
    }
    return SidebarListLayout::rowRect(m_layout.slotTops[size_t(row)] - verticalScrollBar()->value(),
                                      viewport()->width());
}

int AutomationsSidebarListView::rowAt(QPointF point) const {
    const qreal y = point.y() + verticalScrollBar()->value();
    const int row = m_layout.firstRowBelow(y);
    if (row >= int(m_layout.slotTops.size()) || !rowRect(row).contains(point)) {
        return -1;
    }
    return row;
}

void AutomationsSidebarListView::relayout() {
    // Where each row was drawn before, so it can slide from there.
    UuidHash<qreal> previousTops;
    const bool hadRows = !m_layout.slotTops.empty();
    {
        const qreal progress = isAnimating() ? m_animation.currentValue().toReal() : 1.0;
        // The old rows are gone from the model; their identifiers went with the previous layout.
        for (auto it = m_previousIDs.cbegin(); it != m_previousIDs.cend(); ++it) {
            const qreal offset = m_startOffsets.value(it.key(), 0) * (1 - progress);
            previousTops.insert(it.key(), m_layout.slotTops[size_t(it.value())] + offset);
        }
    }
    m_layout = SidebarListLayout::make(m_listModel.sidebarRows());
    m_startOffsets.clear();
    m_appearing.clear();
    m_previousIDs.clear();
    const auto& rows = m_listModel.sidebarRows();
    for (int i = 0; i < int(rows.size()); ++i) {
        const QUuid& id = rows[size_t(i)].id;
        m_previousIDs.insert(id, i);
        const auto found = previousTops.constFind(id);
        if (found == previousTops.cend()) {
            if (hadRows) {
                m_appearing.insert(id);
            }
        } else if (const qreal offset = *found - m_layout.slotTops[size_t(i)]; qAbs(offset) > 0.01) {
            m_startOffsets.insert(id, offset);
        }
    }
    m_animation.stop();
    if (!m_startOffsets.isEmpty() || !m_appearing.isEmpty()) {
        m_animation.start();
    }
    m_hoveredRow = -1;
    m_pressedRow = -1;
    updateScrollRange();
    revealSelection();
    syncRenameField();
    configureTooltip();
    viewport()->update();
}

void AutomationsSidebarListView::updateScrollRange() {
    const int visible = viewport()->height();
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(visible);
    bar->setRange(0, qMax(0, qCeil(m_layout.contentHeight) - visible));
    m_scroller->refresh();
    reportListBottom();
}

void AutomationsSidebarListView::revealSelection() {
    const std::optional<QUuid> selected = m_sidebar.selectedRuleID();
    if (selected == m_revealedSelection) {
        return;
    }
    const int row = selected ? m_sidebar.rowIndex(*selected) : -1;
    const int visible = viewport()->height();
    if (!selected || row < 0 || row >= int(m_layout.slotTops.size()) || visible <= 0) {
        if (!selected) {
            m_revealedSelection.reset();
        }
        return;
    }
    m_revealedSelection = selected;
    // The first and last rows come with the room above and below them, as at either end.
    const qreal top = row == 0 ? 0 : m_layout.slotTops[size_t(row)];
    const qreal bottom = row + 1 == int(m_layout.slotTops.size())
                             ? m_layout.contentHeight
                             : m_layout.slotTops[size_t(row)] + SidebarListLayout::slotHeight;
    QScrollBar* bar = verticalScrollBar();
    if (top < bar->value()) {
        bar->setValue(qFloor(top));
    } else if (bottom > bar->value() + visible) {
        bar->setValue(qCeil(bottom - visible));
    }
}

void AutomationsSidebarListView::reportListBottom() {
    m_sidebar.setListBottomMaxY(m_layout.contentHeight - verticalScrollBar()->value());
}

void AutomationsSidebarListView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
    revealSelection();
    placeRenameField();
}

void AutomationsSidebarListView::scrollContentsBy(int, int) {
    reportListBottom();
    placeRenameField();
    setHoveredRow(-1);
    viewport()->update();
}

void AutomationsSidebarListView::syncRenameField() {
    const std::optional<QUuid> renaming =
        m_sidebar.renamingRuleID() ? m_sidebar.renamingRuleID() : m_sidebar.renamingGroupID();
    const int row = renaming ? m_sidebar.rowIndex(*renaming) : -1;
    if (row < 0 || row >= int(m_listModel.sidebarRows().size()) ||
        m_listModel.sidebarRow(row).id != *renaming) {
        if (m_renameField->isEditing()) {
            m_renameField->end();
        }
        return;
    }
    const SidebarRow& shown = m_listModel.sidebarRow(row);
    const AppPalette palette = appPaletteOf(this);
    m_renameField->setTextColor(
        shown.kind == SidebarRow::Kind::rule
            ? sidebarRuleTitleColor(palette.sidebar, shown.isActive, shown.isRuleEnabled)
            : palette.label());
    // Only the start of a rename sets the text; later title changes leave the typing alone.
    if (m_renameField->rowID() != shown.id) {
        m_renameField->begin(shown.id, shown.title);
    }
    placeRenameField();
}

void AutomationsSidebarListView::placeRenameField() {
    if (!m_renameField->isEditing()) {
        return;
    }
    const int row = m_sidebar.rowIndex(*m_renameField->rowID());
    if (row < 0) {
        return;
    }
    const SidebarRowLayout layout = SidebarRowLayout::make(m_listModel.sidebarRow(row), rowRect(row));
    m_renameField->setGeometry(SidebarRowLayout::renameFieldRect(layout.title).toRect());
}

void AutomationsSidebarListView::setHoveredRow(int row) {
    if (row == m_hoveredRow) {
        return;
    }
    m_hoveredRow = row;
    configureTooltip();
    viewport()->update();
}

bool AutomationsSidebarListView::isOnIncompleteMark(int row, QPointF point) const {
    const SidebarRow& shown = m_listModel.sidebarRow(row);
    if (shown.kind != SidebarRow::Kind::rule || !shown.invalidMessage) {
        return false;
    }
    const SidebarRowLayout layout = SidebarRowLayout::make(shown, rowRect(row));
    return layout.indicatorFrame && layout.indicatorFrame->contains(point);
}

void AutomationsSidebarListView::configureTooltip() {
    InstantTooltipConfiguration configuration;
    configuration.placement = InstantTooltipPlacement::CursorBottom;
    configuration.isEnabled = false;
    if (m_hoveredRow >= 0 && m_hoveredRow < int(m_listModel.sidebarRows().size())) {
        const SidebarRow& row = m_listModel.sidebarRow(m_hoveredRow);
        const SidebarRowLayout layout = SidebarRowLayout::make(row, rowRect(m_hoveredRow));
        if (row.kind == SidebarRow::Kind::rule && layout.indicatorFrame && row.invalidMessage) {
            configuration.isEnabled = true;
            configuration.content.text = *row.invalidMessage;
            configuration.activationFrames = QList<QRectF>{*layout.indicatorFrame};
            QPointer<AutomationsSidebarModel> sidebar(&m_sidebar);
            configuration.onPresented = [sidebar, id = row.id] {
                if (sidebar) {
                    sidebar->markIncompleteTooltipPresented(id);
                }
            };
        }
    }
    m_tooltip->setConfiguration(std::move(configuration));
}

bool AutomationsSidebarListView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        // The title as the help tag, so a cut-off title can be read whole.
        auto* help = static_cast<QHelpEvent*>(event);
        const int row = rowAt(help->pos());
        // The incomplete mark has its own tooltip; one tooltip at a time.
        if (row >= 0 && !m_listModel.sidebarRow(row).isRenaming && !isOnIncompleteMark(row, help->pos())) {
            QToolTip::showText(help->globalPos(), m_listModel.sidebarRow(row).title, viewport(),
                               rowRect(row).toRect());
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    if (event->type() == QEvent::Leave) {
        setHoveredRow(-1);
    }
    if (event->type() == UiEnvironment::changeEventType()) {
        syncRenameField();
        viewport()->update();
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void AutomationsSidebarListView::mouseMoveEvent(QMouseEvent* event) {
    setHoveredRow(rowAt(event->position()));
    if ((event->buttons() & Qt::LeftButton) && m_pressedRow >= 0 &&
        (event->position() - m_pressPosition).manhattanLength() >= QApplication::startDragDistance()) {
        startDrag(std::exchange(m_pressedRow, -1));
    }
    QAbstractScrollArea::mouseMoveEvent(event);
}

void AutomationsSidebarListView::mousePressEvent(QMouseEvent* event) {
    m_pressedRow = event->button() == Qt::LeftButton ? rowAt(event->position()) : -1;
    m_pressPosition = event->position();
    event->accept();
}

void AutomationsSidebarListView::mouseReleaseEvent(QMouseEvent* event) {
    const int pressed = std::exchange(m_pressedRow, -1);
    if (event->button() != Qt::LeftButton || pressed < 0 || rowAt(event->position()) != pressed) {
        return;
    }
    const SidebarRow row = m_listModel.sidebarRow(pressed);
    if (row.isRenaming) {
        return;
    }
    if (row.kind == SidebarRow::Kind::rule) {
        m_sidebar.selectRule(row.id);
    } else {
        m_sidebar.toggleGroupExpanded(row.id);
    }
}

void AutomationsSidebarListView::contextMenuEvent(QContextMenuEvent* event) {
    const int index = rowAt(event->pos());
    if (index < 0) {
        return;
    }
    const SidebarRow row = m_listModel.sidebarRow(index);
    QList<FloatingContextMenuItem> items;
    if (row.kind == SidebarRow::Kind::rule) {
        m_sidebar.ruleContextMenuOpened(row.id);
        items = m_sidebar.ruleContextMenuItems(row.id);
    } else {
        m_sidebar.groupContextMenuOpened(row.id);
        items = m_sidebar.groupContextMenuItems(row.id);
    }
    auto* controller = new FloatingContextMenuMenuController(this);
    QMenu* menu = controller->makeMenu(items, viewport());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    connect(menu, &QObject::destroyed, controller, &QObject::deleteLater);
    m_openMenu = menu;
    menu->popup(event->globalPos());
    event->accept();
}

bool AutomationsSidebarListView::startDrag(int index) {
    if (index < 0 || index >= int(m_listModel.sidebarRows().size()) || m_dragData) {
        return false;
    }
    const SidebarRow row = m_listModel.sidebarRow(index);
    if (row.isRenaming || !m_sidebar.canDrag(row)) {
        return false;
    }
    const AppPalette palette = appPaletteOf(this);
    const qreal ratio = devicePixelRatioF();
    QPixmap preview;
    auto data = std::make_unique<QMimeData>();
    if (row.kind == SidebarRow::Kind::rule) {
        data->setText(m_sidebar.beginRuleDrag(row.id));
        preview = ruleSidebarDragPreview(row.title, row.isRuleEnabled, row.invalidMessage.has_value(),
                                         row.contentInsets, palette, ratio);
    } else {
        data->setText(m_sidebar.beginGroupDrag(row.id));
        preview = groupSidebarDragPreview(row.title, row.contentInsets, palette, ratio);
    }
    m_dragData = data.get();
    m_dragTarget.reset();
    m_heldGroupSpan.reset();
    m_escapeWatcher = std::make_unique<DragEscapeWatcher>();
    m_dragStarter(std::move(data), preview);
    return true;
}

void AutomationsSidebarListView::finishDrag() {
    const bool cancelled = m_escapeWatcher && m_escapeWatcher->sawEscape();
    m_escapeWatcher.reset();
    m_dragData = nullptr;
    m_dragTarget.reset();
    m_heldGroupSpan.reset();
    if (cancelled) {
        m_sidebar.dragCancelled();
    } else {
        m_sidebar.dragEnded();
    }
}

SidebarDropTarget AutomationsSidebarListView::dropTargetAt(QPointF point) const {
    const auto& rows = m_listModel.sidebarRows();
    const qreal y = point.y() + verticalScrollBar()->value();
    const bool dragging = m_sidebar.isDraggingAnyItem();
    // The strips of root rows, over the top and bottom edges of each slot, come first.
    if (dragging) {
        for (size_t i = 0; i < rows.size(); ++i) {
            const SidebarRow& row = rows[i];
            if (row.groupID) {
                continue;
            }
            const qreal top = m_layout.slotTops[i];
            const qreal bottom = top + SidebarListLayout::slotHeight;
            if (qAbs(y - top) < insertionStripReach) {
                return SidebarDropTarget::rootInsertion(row.rootIndex);
            }
            // An expanded group's rules follow its row: their rows take the drag there.
            if (qAbs(y - bottom) < insertionStripReach &&
                !(row.kind == SidebarRow::Kind::group && row.isExpanded)) {
                return SidebarDropTarget::rootInsertion(row.rootIndex + 1);
            }
        }
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        const qreal top = m_layout.slotTops[i];
        if (y < top) {
            // The insertion zone above this slot: before the first entry or after the previous one.
            return SidebarDropTarget::rootInsertion(rows[i].rootIndex);
        }
        if (y < top + SidebarListLayout::slotHeight) {
            const SidebarRow& row = rows[i];
            if (row.kind == SidebarRow::Kind::group) {
                return SidebarDropTarget::groupHeader(row.id);
            }
            if (row.groupID) {
                return SidebarDropTarget::groupRule(*row.groupID, row.id);
            }
            return SidebarDropTarget::list();
        }
    }
    const qreal end =
        m_layout.slotTops.empty() ? 0 : m_layout.slotTops.back() + SidebarListLayout::slotHeight;
    if (!rows.empty() && y < end + AutomationsSidebarMetrics::insertionZoneHeight) {
        return SidebarDropTarget::rootInsertion(rows.back().rootIndex + 1);
    }
    return SidebarDropTarget::list();
}

bool AutomationsSidebarListView::isOwnDrag(const QDropEvent* event) const {
    if (!m_dragData) {
        return false;
    }
    return event->mimeData() == m_dragData.data() || event->source() == this || event->source() == viewport();
}

void AutomationsSidebarListView::moveDragTo(QPointF point) {
    const qreal y = point.y() + verticalScrollBar()->value();
    if (m_heldGroupSpan) {
        // Where the group's row stood, or where it stands now that the rows moved up.
        if ((y >= m_heldGroupSpan->first && y < m_heldGroupSpan->second) ||
            dropTargetAt(point) == m_dragTarget) {
            return;
        }
        // Off the group's row: the rule comes out of it first, and the rows are back where the
        // pointer saw them when it went in.
        m_heldGroupSpan.reset();
        if (m_dragTarget) {
            m_sidebar.dragExited(*std::exchange(m_dragTarget, std::nullopt));
        }
    }
    const SidebarDropTarget target = dropTargetAt(point);
    if (m_dragTarget == target) {
        return;
    }
    if (m_dragTarget) {
        m_sidebar.dragExited(*m_dragTarget);
    }
    // The heights where the group's row takes the drag, between its strips, read before the
    // hover moves any row.
    std::optional<std::pair<qreal, qreal>> headerSpan;
    if (const int row =
            target.kind == SidebarDropTarget::Kind::groupHeader ? m_sidebar.rowIndex(target.groupID) : -1;
        row >= 0 && row < int(m_layout.slotTops.size())) {
        const qreal top = m_layout.slotTops[size_t(row)];
        headerSpan.emplace(top + insertionStripReach,
                           top + SidebarListLayout::slotHeight - insertionStripReach);
    }
    m_dragTarget = target;
    m_sidebar.dragEntered(target);
    if (headerSpan && m_sidebar.holdsRuleInCollapsedGroup()) {
        m_heldGroupSpan = headerSpan;
    }
}

void AutomationsSidebarListView::dragEnterEvent(QDragEnterEvent* event) {
    // A drag from elsewhere (a text from an editor) is refused: nothing here takes it.
    if (!isOwnDrag(event)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    // The platform's drag installed its key filter when it began: go in front of it.
    if (m_escapeWatcher) {
        m_escapeWatcher->watch();
    }
    moveDragTo(event->position());
}

void AutomationsSidebarListView::dragMoveEvent(QDragMoveEvent* event) {
    if (!isOwnDrag(event)) {
        event->ignore();
        return;
    }
    moveDragTo(event->position());
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void AutomationsSidebarListView::dragLeaveEvent(QDragLeaveEvent* event) {
    m_heldGroupSpan.reset();
    if (m_dragTarget) {
        m_sidebar.dragExited(*std::exchange(m_dragTarget, std::nullopt));
    }
    event->accept();
}

void AutomationsSidebarListView::dropEvent(QDropEvent* event) {
    if (!isOwnDrag(event)) {
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
        return;
    }
    moveDragTo(event->position());
    m_heldGroupSpan.reset();
    const SidebarDropTarget target = *std::exchange(m_dragTarget, std::nullopt);
    m_sidebar.dropPerformed(target);
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void AutomationsSidebarListView::paintEvent(QPaintEvent* event) {
    const AppPalette palette = appPaletteOf(this);
    QPainter painter(viewport());
    const qreal scroll = verticalScrollBar()->value();
    const qreal width = viewport()->width();
    if (m_sidebar.showsPlaceholder()) {
        painter.setFont(systemFont(13));
        painter.setPen(withOpacity(palette.secondaryText, 0.6));
        const QRectF line(0, AutomationsSidebarModel::placeholderTopPadding(viewport()->height()), width, 20);
        painter.drawText(line, Qt::AlignHCenter | Qt::AlignTop, appUIText(QStringLiteral("No Rules yet")));
    }
    const auto& rows = m_listModel.sidebarRows();
    if (rows.empty()) {
        return;
    }
    const qreal progress = isAnimating() ? m_animation.currentValue().toReal() : 1.0;
    const QRectF exposed = QRectF(event->rect());
    // Rows sliding in from outside the viewport are few; look a screen further each way for them.
    const qreal reach = m_startOffsets.isEmpty() ? 0 : viewport()->height();
    int first = m_layout.firstRowBelow(scroll + exposed.top() - reach);
    for (int i = first; i < int(rows.size()); ++i) {
        const qreal slotTop = m_layout.slotTops[size_t(i)];
        if (slotTop - scroll > exposed.bottom() + reach) {
            break;
        }
        const SidebarRow& row = rows[size_t(i)];
        const qreal offset = m_startOffsets.value(row.id, 0) * (1 - progress);
        const QRectF rect = SidebarListLayout::rowRect(slotTop - scroll + offset, width);
        if (!rect.intersects(exposed)) {
            continue;
        }
        painter.save();
        if (m_appearing.contains(row.id)) {
            const qreal scale = appearingScale + (1 - appearingScale) * progress;
            painter.setOpacity(progress);
            painter.translate(rect.center().x(), rect.top());
            painter.scale(scale, scale);
            painter.translate(-rect.center().x(), -rect.top());
        }
        paintSidebarRow(painter, row, rect, i == m_hoveredRow, palette);
        painter.restore();
    }
}

} // namespace mivo
