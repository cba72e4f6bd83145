#include "ui/component_picker/rule_collapsible_sticky_group_list.h"

#include "widgets/controls/thin_scroller.h"
#include "widgets/environment/ui_environment.h"

#include <QEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace mivo {

namespace {

QString headerKey(int group, const QString& id) { return QStringLiteral("h:%1:").arg(group) + id; }

QString rowKey(const QString& id) { return QStringLiteral("r:") + id; }

/// The height a built widget asks for at a width; none when it says nothing.
std::optional<int> widgetHeight(QWidget& widget, int width) {
    if (widget.minimumHeight() == widget.maximumHeight()) {
        return widget.minimumHeight();
    }
    if (widget.hasHeightForWidth()) {
        return widget.heightForWidth(width);
    }
    const QSize hint = widget.sizeHint();
    return hint.isValid() ? std::optional<int>(hint.height()) : std::nullopt;
}

} // namespace

RuleCollapsibleStickyGroupList::RuleCollapsibleStickyGroupList(Delegate delegate, QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_delegate(std::move(delegate)) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    verticalScrollBar()->setSingleStep(20);
    viewport()->setAutoFillBackground(false);
    new ThinScrollerInstaller(*this);
    updateEmptyState();
}

RuleCollapsibleStickyGroupList::~RuleCollapsibleStickyGroupList() = default;

void RuleCollapsibleStickyGroupList::setGroupIDs(QStringList ids) {
    m_groupIDs = std::move(ids);
    reload();
}

void RuleCollapsibleStickyGroupList::setGroups(QStringList ids, QSet<QString> expanded) {
    m_groupIDs = std::move(ids);
    m_expanded = std::move(expanded);
    reload();
}

void RuleCollapsibleStickyGroupList::setExpandedGroupIDs(QSet<QString> ids) {
    if (m_expanded == ids) {
        return;
    }
    m_expanded = std::move(ids);
    reload();
}

void RuleCollapsibleStickyGroupList::setScrollToTopToken(qint64 token) {
    if (token == m_scrollToTopToken) {
        return;
    }
    m_scrollToTopToken = token;
    QMetaObject::invokeMethod(
        this, [this] { setScrollOffset(0); }, Qt::QueuedConnection);
}

void RuleCollapsibleStickyGroupList::setInitialScrollToken(qint64 token) {
    if (token == m_initialScrollToken) {
        return;
    }
    m_initialScrollToken = token;
    if (m_delegate.initialScroll) {
        m_delegate.initialScroll(*this);
    }
}

void RuleCollapsibleStickyGroupList::reload() {
    rebuildEntries();
    layoutEntries();
    updateEmptyState();
}

void RuleCollapsibleStickyGroupList::toggleGroup(int group, bool fromPinnedHeader) {
    if (group < 0 || group >= m_groupIDs.size()) {
        return;
    }
    const QString id = m_groupIDs[group];
    const bool wasExpanded = m_expanded.contains(id);
    if (wasExpanded) {
        m_expanded.remove(id);
    } else {
        m_expanded.insert(id);
    }
    reload();
    emit expandedGroupIDsChanged(m_expanded);
    if (wasExpanded && fromPinnedHeader) {
        QMetaObject::invokeMethod(
            this, [this, id] { scrollToGroup(id); }, Qt::QueuedConnection);
    }
}

int RuleCollapsibleStickyGroupList::contentWidth() const { return viewport()->width(); }

int RuleCollapsibleStickyGroupList::measured(const Entry& entry, int width) {
    const QString key = entry.key + QLatin1Char('\n') + entry.contentKey;
    const auto cached = m_heights.constFind(key);
    if (cached != m_heights.cend()) {
        return *cached;
    }
    const int inner = std::max(0, width - entry.margins.left() - entry.margins.right());
    const int height = entry.height ? entry.height(inner) : 0;
    m_heights.insert(key, height);
    return height;
}

void RuleCollapsibleStickyGroupList::rebuildEntries() {
    m_entries.clear();
    m_rowIndex.clear();
    for (int group = 0; group < m_groupIDs.size(); ++group) {
        const QString& id = m_groupIDs[group];
        const bool expanded = m_expanded.contains(id);
        Entry header;
        header.isHeader = true;
        header.group = group;
        header.key = headerKey(group, id);
        header.contentKey = expanded ? QStringLiteral("expanded") : QStringLiteral("collapsed");
        header.height = [this, group](int width) {
            return m_delegate.headerHeight ? m_delegate.headerHeight(group, width) : 0;
        };
        header.make = [this, group, expanded] {
            return m_delegate.header(group, expanded, [this, group] { toggleGroup(group, false); });
        };
        m_entries.append(std::move(header));
        if (!expanded || !m_delegate.rows) {
            continue;
        }
        for (RuleStickyGroupListRow& row : m_delegate.rows(group)) {
            Entry entry;
            entry.group = group;
            entry.key = rowKey(row.id);
            entry.contentKey = row.contentKey;
            entry.margins = row.margins;
            entry.height = std::move(row.height);
            entry.make = std::move(row.make);
            if (!m_rowIndex.contains(row.id)) {
                m_rowIndex.insert(row.id, int(m_entries.size()));
            }
            m_entries.append(std::move(entry));
        }
    }
}

void RuleCollapsibleStickyGroupList::layoutEntries() {
    const int width = contentWidth();
    if (width != m_heightsWidth) {
        m_heights.clear();
        m_heightsWidth = width;
    }
    int top = 0;
    for (Entry& entry : m_entries) {
        entry.top = top;
        entry.height_ = measured(entry, width) + entry.margins.top() + entry.margins.bottom();
        top += entry.height_;
    }
    m_contentHeight = top;
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(viewport()->height());
    bar->setRange(0, std::max(0, m_contentHeight - viewport()->height()));
    placeWidgets();
}

void RuleCollapsibleStickyGroupList::placeWidgets() {
    if (m_placing) {
        return;
    }
    m_placing = true;
    const int width = contentWidth();
    const int viewHeight = viewport()->height();
    const int offset = scrollOffset();
    const int keepFrom = offset - viewHeight;
    const int keepTo = offset + 2 * viewHeight;
    QSet<QString> kept;
    bool heightsChanged = false;
    for (const Entry& entry : m_entries) {
        if (entry.top + entry.height_ < keepFrom || entry.top > keepTo) {
            continue;
        }
        kept.insert(entry.key);
        Built& built = m_built[entry.key];
        if (built.widget && built.contentKey != entry.contentKey) {
            discard(built.widget);
            built.widget = nullptr;
        }
        if (!built.widget) {
            built.widget = entry.make ? entry.make() : nullptr;
            built.contentKey = entry.contentKey;
            if (!built.widget) {
                continue;
            }
            built.widget->setParent(viewport());
            if (!entry.isHeader) {
                built.widget->installEventFilter(this);
            }
        }
        const int inner = std::max(0, width - entry.margins.left() - entry.margins.right());
        int height = entry.height_ - entry.margins.top() - entry.margins.bottom();
        if (!entry.isHeader) {
            // A built row knows its height best; the owner's measurement only stands in for it.
            const std::optional<int> actual = widgetHeight(*built.widget, inner);
            if (actual && *actual != height) {
                m_heights.insert(entry.key + QLatin1Char('\n') + entry.contentKey, *actual);
                heightsChanged = true;
            }
        }
        built.widget->setGeometry(entry.margins.left(), entry.top + entry.margins.top() - offset, inner,
                                  height);
        built.widget->show();
    }
    for (auto it = m_built.begin(); it != m_built.end();) {
        if (!kept.contains(it.key()) || !it->widget) {
            discard(it->widget);
            it = m_built.erase(it);
        } else {
            ++it;
        }
    }
    m_placing = false;
    if (heightsChanged) {
        scheduleRelayout();
    }
    updatePinnedHeader();
}

void RuleCollapsibleStickyGroupList::discard(QWidget* widget) {
    if (!widget) {
        return;
    }
    // A header may be discarded from inside its own click; it goes on a later turn.
    widget->hide();
    widget->removeEventFilter(this);
    widget->deleteLater();
}

QList<RuleStickyGroupHeaderFrame> RuleCollapsibleStickyGroupList::headerFrames() const {
    QList<RuleStickyGroupHeaderFrame> frames;
    const int offset = scrollOffset();
    for (const Entry& entry : m_entries) {
        if (entry.isHeader) {
            frames.append({m_groupIDs[entry.group], qreal(entry.top - offset), qreal(entry.height_)});
        }
    }
    return frames;
}

void RuleCollapsibleStickyGroupList::updatePinnedHeader() {
    const int offset = scrollOffset();
    const Entry* pinned = nullptr;
    const Entry* next = nullptr;
    for (const Entry& entry : m_entries) {
        if (!entry.isHeader) {
            continue;
        }
        if (entry.top - offset < 0) {
            pinned = &entry;
            next = nullptr;
        } else if (pinned && !next) {
            next = &entry;
        }
    }
    if (!pinned) {
        m_pinnedGroup.reset();
        m_pinnedOffset = 0;
        m_pinnedKey.clear();
        discard(m_pinnedHeader);
        m_pinnedHeader = nullptr;
        return;
    }
    m_pinnedGroup = pinned->group;
    m_pinnedOffset =
        next && next->group == pinned->group + 1 ? std::min(0, (next->top - offset) - pinned->height_) : 0;
    const QString key = pinned->key + QLatin1Char('\n') + pinned->contentKey;
    if (!m_pinnedHeader || key != m_pinnedKey) {
        discard(m_pinnedHeader);
        const int group = pinned->group;
        const bool expanded = m_expanded.contains(m_groupIDs[group]);
        m_pinnedHeader = m_delegate.header(group, expanded, [this, group] { toggleGroup(group, true); });
        m_pinnedKey = key;
        if (m_pinnedHeader) {
            m_pinnedHeader->setParent(viewport());
        }
    }
    if (m_pinnedHeader) {
        m_pinnedHeader->setGeometry(0, int(std::round(m_pinnedOffset)), contentWidth(), pinned->height_);
        m_pinnedHeader->show();
        m_pinnedHeader->raise();
    }
}

void RuleCollapsibleStickyGroupList::updateEmptyState() {
    if (!m_groupIDs.isEmpty() || !m_delegate.emptyState) {
        discard(m_emptyState);
        m_emptyState = nullptr;
        return;
    }
    const QSize size = viewport()->size();
    if (m_emptyState && m_emptyStateSize == size) {
        return;
    }
    discard(m_emptyState);
    m_emptyState = m_delegate.emptyState(size);
    m_emptyStateSize = size;
    if (m_emptyState) {
        m_emptyState->setParent(viewport());
        m_emptyState->setGeometry(QRect(QPoint(0, 0), size));
        m_emptyState->show();
    }
}

void RuleCollapsibleStickyGroupList::scheduleRelayout() {
    if (m_relayoutScheduled) {
        return;
    }
    m_relayoutScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_relayoutScheduled = false;
            layoutEntries();
        },
        Qt::QueuedConnection);
}

bool RuleCollapsibleStickyGroupList::scrollToGroup(const QString& id) {
    for (const Entry& entry : m_entries) {
        if (entry.isHeader && m_groupIDs[entry.group] == id) {
            setScrollOffset(entry.top);
            return true;
        }
    }
    return false;
}

bool RuleCollapsibleStickyGroupList::scrollToRow(const QString& rowID, QPointF anchor) {
    const std::optional<QRect> rect = rowRect(rowID);
    if (!rect) {
        return false;
    }
    const qreal target = rect->top() + anchor.y() * rect->height() - anchor.y() * viewport()->height();
    setScrollOffset(int(std::round(target)));
    return true;
}

int RuleCollapsibleStickyGroupList::scrollOffset() const { return verticalScrollBar()->value(); }

void RuleCollapsibleStickyGroupList::setScrollOffset(int offset) {
    QScrollBar* bar = verticalScrollBar();
    const int clamped = std::clamp(offset, 0, std::max(0, m_contentHeight - viewport()->height()));
    if (bar->value() == clamped) {
        placeWidgets();
        return;
    }
    bar->setValue(clamped);
}

QWidget* RuleCollapsibleStickyGroupList::headerWidget(int group) const {
    if (group < 0 || group >= m_groupIDs.size()) {
        return nullptr;
    }
    const auto built = m_built.constFind(headerKey(group, m_groupIDs[group]));
    return built == m_built.cend() ? nullptr : built->widget.data();
}

QWidget* RuleCollapsibleStickyGroupList::rowWidget(const QString& rowID) const {
    const auto built = m_built.constFind(rowKey(rowID));
    return built == m_built.cend() ? nullptr : built->widget.data();
}

std::optional<QRect> RuleCollapsibleStickyGroupList::rowRect(const QString& rowID) const {
    const auto index = m_rowIndex.constFind(rowID);
    if (index == m_rowIndex.cend()) {
        return std::nullopt;
    }
    const Entry& entry = m_entries[*index];
    return QRect(entry.margins.left(), entry.top + entry.margins.top(),
                 std::max(0, contentWidth() - entry.margins.left() - entry.margins.right()),
                 entry.height_ - entry.margins.top() - entry.margins.bottom());
}

bool RuleCollapsibleStickyGroupList::event(QEvent* event) {
    if (event->type() == UiEnvironment::changeEventType()) {
        viewport()->update();
    }
    return QAbstractScrollArea::event(event);
}

bool RuleCollapsibleStickyGroupList::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::LayoutRequest && !m_placing) {
        // A built row changed its size (its permission notes arrived, say): measure it again.
        for (const Entry& entry : m_entries) {
            const auto built = m_built.constFind(entry.key);
            if (built != m_built.cend() && built->widget == watched) {
                m_heights.remove(entry.key + QLatin1Char('\n') + entry.contentKey);
                scheduleRelayout();
                break;
            }
        }
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

void RuleCollapsibleStickyGroupList::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), UiEnvironment::of(this).palette().inspectorBackground);
}

void RuleCollapsibleStickyGroupList::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    layoutEntries();
    updateEmptyState();
}

void RuleCollapsibleStickyGroupList::scrollContentsBy(int, int) { placeWidgets(); }

void RuleCollapsibleStickyGroupList::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    if (!m_didShow) {
        m_didShow = true;
        if (m_delegate.initialScroll) {
            m_delegate.initialScroll(*this);
        }
    }
}

} // namespace mivo
