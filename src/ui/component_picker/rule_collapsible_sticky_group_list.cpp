#include "ui/component_picker/rule_collapsible_sticky_group_list.h"

#include "widgets/controls/thin_scroller.h"
#include "widgets/environment/rule_flow_animation.h"
#include "widgets/environment/ui_environment.h"

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <utility>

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

/// How far a coming row is scaled down at the start of its transition.
constexpr qreal kTransitionScale = 0.98;

/// How many widgets out of reach are kept for reuse: about two screens of cards.
constexpr qsizetype kSpareLimit = 48;

} // namespace

void RuleStickyRowTransitionEffect::setState(qreal opacity, qreal scale, qreal anchorY) {
    if (opacity == m_opacity && scale == m_scale && anchorY == m_anchorY) {
        return;
    }
    const bool boundsChange = scale != m_scale || anchorY != m_anchorY;
    m_opacity = opacity;
    m_scale = scale;
    m_anchorY = anchorY;
    if (boundsChange) {
        updateBoundingRect();
    }
    update();
}

QRectF RuleStickyRowTransitionEffect::boundingRectFor(const QRectF& rect) const {
    // Scaled about a point above the row, the picture moves up out of the row's own rectangle.
    return rect.united(transformFor(rect).mapRect(rect));
}

QTransform RuleStickyRowTransitionEffect::transformFor(const QRectF& rect) const {
    const qreal centre = rect.center().x();
    return QTransform::fromTranslate(-centre, -m_anchorY) * QTransform::fromScale(m_scale, m_scale) *
           QTransform::fromTranslate(centre, m_anchorY);
}

void RuleStickyRowTransitionEffect::draw(QPainter* painter) {
    QPoint offset;
    const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    if (picture.isNull()) {
        return;
    }
    painter->save();
    painter->setOpacity(painter->opacity() * m_opacity);
    painter->setTransform(transformFor(sourceBoundingRect(Qt::LogicalCoordinates)), true);
    painter->drawPixmap(offset, picture);
    painter->restore();
}

RuleCollapsibleStickyGroupList::RuleCollapsibleStickyGroupList(Delegate delegate, QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_delegate(std::move(delegate)) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    verticalScrollBar()->setSingleStep(20);
    viewport()->setAutoFillBackground(false);
    new ThinScrollerInstaller(*this);
    m_animation.setDuration(int(ruleFlowEaseOutDuration.count()));
    m_animation.setEasingCurve(ruleFlowEaseOut());
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        if (m_animation.state() == QAbstractAnimation::Stopped && m_motions.isEmpty() &&
            m_leaving.isEmpty()) {
            return;
        }
        m_progress = value.toReal();
        updateScrollRange();
        placeWidgets();
    });
    connect(&m_animation, &QAbstractAnimation::finished, this, [this] { finishAnimation(); });
    updateEmptyState();
}

RuleCollapsibleStickyGroupList::~RuleCollapsibleStickyGroupList() {
    disconnect(&m_animation, nullptr, this, nullptr);
    m_animation.stop();
}

void RuleCollapsibleStickyGroupList::setGroupIDs(QStringList ids) {
    stopAnimation();
    m_groupIDs = std::move(ids);
    reload();
}

void RuleCollapsibleStickyGroupList::setGroups(QStringList ids, QSet<QString> expanded) {
    stopAnimation();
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
    // A running motion goes on towards the new places of what it moves.
    rebuildEntries();
    layoutEntries();
    updateEmptyState();
}

void RuleCollapsibleStickyGroupList::reloadAnimated() {
    // Start from what shows now, mid-motion included.
    QHash<QString, Motion> shown;
    for (const Entry& entry : m_entries) {
        shown.insert(entry.key, {displayedTop(entry), displayedPresence(entry)});
    }
    QList<Leaving> going = std::move(m_leaving);
    m_leaving.clear();
    for (Leaving& leaving : going) {
        leaving.presence = displayedPresence(leaving);
    }
    const QList<Entry> before = m_entries;
    m_fromContentHeight = int(std::ceil(displayedContentHeight()));
    m_animation.stop();

    rebuildEntries();
    m_motions.clear();
    QSet<QString> present;
    for (const Entry& entry : m_entries) {
        present.insert(entry.key);
        const auto wasShown = shown.constFind(entry.key);
        if (wasShown != shown.cend()) {
            m_motions.insert(entry.key, *wasShown);
            continue;
        }
        const auto back = std::find_if(going.begin(), going.end(), [&](const Leaving& leaving) {
            return leaving.entry.key == entry.key;
        });
        if (back == going.end()) {
            m_motions.insert(entry.key, {std::nullopt, 0});
            continue;
        }
        // Going and now coming again: it turns where it is, with the widget it has.
        m_motions.insert(entry.key, {back->top, back->presence});
        if (back->built.widget && back->built.contentKey == entry.contentKey &&
            !m_built.contains(entry.key)) {
            m_built.insert(entry.key, back->built);
        } else {
            discard(back->built.widget);
        }
        going.erase(back);
    }
    for (const Entry& entry : before) {
        if (present.contains(entry.key)) {
            continue;
        }
        Built built = m_built.take(entry.key);
        if (!built.widget) {
            continue; // it did not show: nothing to fade
        }
        const Motion from = shown.value(entry.key);
        m_leaving.append({entry, built, from.top.value_or(entry.top), from.presence});
    }
    for (Leaving& leaving : going) {
        if (leaving.built.widget && leaving.presence > 0) {
            m_leaving.append(std::move(leaving));
        } else {
            discard(leaving.built.widget);
        }
    }
    m_progress = 0;
    layoutEntries();
    updateEmptyState();
    if (m_motions.isEmpty() && m_leaving.isEmpty()) {
        finishAnimation();
        return;
    }
    m_animation.start();
}

void RuleCollapsibleStickyGroupList::stopAnimation() {
    if (m_animation.state() != QAbstractAnimation::Stopped) {
        m_animation.stop();
    }
    if (!m_motions.isEmpty() || !m_leaving.isEmpty() || m_progress != 1) {
        finishAnimation();
    }
}

void RuleCollapsibleStickyGroupList::finishAnimation() {
    m_progress = 1;
    m_motions.clear();
    for (const Leaving& leaving : std::as_const(m_leaving)) {
        discard(leaving.built.widget);
    }
    m_leaving.clear();
    updateScrollRange();
    placeWidgets();
}

qreal RuleCollapsibleStickyGroupList::displayedTop(const Entry& entry) const {
    const auto motion = m_motions.constFind(entry.key);
    if (motion == m_motions.cend() || !motion->top) {
        return entry.top;
    }
    return *motion->top + (entry.top - *motion->top) * m_progress;
}

qreal RuleCollapsibleStickyGroupList::displayedPresence(const Entry& entry) const {
    const auto motion = m_motions.constFind(entry.key);
    if (motion == m_motions.cend()) {
        return 1;
    }
    return motion->presence + (1 - motion->presence) * m_progress;
}

qreal RuleCollapsibleStickyGroupList::displayedContentHeight() const {
    return m_fromContentHeight + (m_contentHeight - m_fromContentHeight) * m_progress;
}

void RuleCollapsibleStickyGroupList::updateScrollRange() {
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(viewport()->height());
    bar->setRange(0, std::max(0, int(std::ceil(displayedContentHeight())) - viewport()->height()));
}

void RuleCollapsibleStickyGroupList::applyTransition(QWidget& widget, qreal presence,
                                                     RuleStickyRowTransition transition, qreal anchorY) {
    auto* effect = qobject_cast<RuleStickyRowTransitionEffect*>(widget.graphicsEffect());
    if (presence >= 1) {
        if (effect) {
            widget.setGraphicsEffect(nullptr);
        }
        return;
    }
    if (!effect) {
        if (widget.graphicsEffect()) {
            return; // the widget's own effect stays
        }
        effect = new RuleStickyRowTransitionEffect;
        widget.setGraphicsEffect(effect);
    }
    const qreal scale = transition == RuleStickyRowTransition::scaleAndFade
                            ? kTransitionScale + (1 - kTransitionScale) * presence
                            : 1;
    effect->setState(presence, scale, anchorY);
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
    reloadAnimated();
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
        if (m_delegate.headerContent) {
            header.contentKey += QLatin1Char('\n') + m_delegate.headerContent(group);
        }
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
            entry.transition = row.transition;
            entry.block = row.transitionBlock;
            if (!m_rowIndex.contains(row.id)) {
                m_rowIndex.insert(row.id, int(m_entries.size()));
            }
            m_entries.append(std::move(entry));
        }
    }
}

std::optional<int> RuleCollapsibleStickyGroupList::builtHeight(const Entry& entry, int width) const {
    if (entry.isHeader) {
        return std::nullopt; // headers are as high as their owner says
    }
    const auto built = m_built.constFind(entry.key);
    if (built == m_built.cend() || !built->widget || built->contentKey != entry.contentKey) {
        return std::nullopt;
    }
    return widgetHeight(*built->widget, std::max(0, width - entry.margins.left() - entry.margins.right()));
}

void RuleCollapsibleStickyGroupList::layoutEntries() {
    const int width = contentWidth();
    if (width != m_heightsWidth) {
        m_heights.clear();
        m_heightsWidth = width;
    }
    int top = 0;
    const Entry* blockStart = nullptr;
    for (Entry& entry : m_entries) {
        entry.top = top;
        // A built row knows its height best; the owner's measurement stands in for the others.
        int height = 0;
        if (const std::optional<int> actual = builtHeight(entry, width)) {
            height = *actual;
            m_heights.insert(entry.key + QLatin1Char('\n') + entry.contentKey, height);
        } else {
            height = measured(entry, width);
        }
        entry.height_ = height + entry.margins.top() + entry.margins.bottom();
        if (entry.block.isEmpty() || !blockStart || blockStart->block != entry.block) {
            blockStart = entry.block.isEmpty() ? nullptr : &entry;
        }
        entry.blockTop = blockStart ? blockStart->top : entry.top;
        top += entry.height_;
    }
    m_contentHeight = top;
    if (m_progress >= 1) {
        m_fromContentHeight = m_contentHeight;
    }
    updateScrollRange();
    placeWidgets();
}

void RuleCollapsibleStickyGroupList::relayoutKeepingView() {
    const int offset = scrollOffset();
    qsizetype anchor = -1;
    qreal before = 0;
    for (qsizetype index = 0; index < m_entries.size(); ++index) {
        const qreal top = displayedTop(m_entries[index]);
        if (top + m_entries[index].height_ > offset) {
            anchor = index;
            before = top;
            break;
        }
    }
    layoutEntries();
    if (anchor >= 0 && anchor < m_entries.size()) {
        const qreal moved = displayedTop(m_entries[anchor]) - before;
        if (moved != 0) {
            setScrollOffset(offset + int(std::round(moved)));
        }
    }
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
    // What meets the viewport is built now; the screens around it, kept ready for scrolling,
    // are built on a later turn, after the viewport has painted.
    const bool buildAround = m_buildAround;
    m_buildAround = false;
    bool deferred = false;
    QSet<QString> kept;
    bool heightsChanged = false;
    for (const Entry& entry : m_entries) {
        const qreal top = displayedTop(entry);
        if (top + entry.height_ < keepFrom || top > keepTo) {
            continue;
        }
        const bool meetsViewport = top + entry.height_ >= offset && top <= offset + viewHeight;
        Built* existing = nullptr;
        if (const auto found = m_built.find(entry.key); found != m_built.end()) {
            existing = &*found;
        }
        const bool hasWidget = existing && existing->widget && existing->contentKey == entry.contentKey;
        if (!hasWidget && !meetsViewport && !buildAround) {
            deferred = true; // an outdated widget goes with the ones out of reach
            continue;
        }
        kept.insert(entry.key);
        Built& built = m_built[entry.key];
        if (built.widget && built.contentKey != entry.contentKey) {
            discard(built.widget);
            built.widget = nullptr;
        }
        if (!built.widget) {
            built.contentKey = entry.contentKey;
            built.widget = takeSpare(entry);
            if (!built.widget) {
                built.widget = entry.make ? entry.make() : nullptr;
                if (!built.widget) {
                    continue;
                }
                built.widget->setParent(viewport());
            }
        }
        const int inner = std::max(0, width - entry.margins.left() - entry.margins.right());
        int height = entry.height_ - entry.margins.top() - entry.margins.bottom();
        if (!entry.isHeader) {
            const std::optional<int> actual = widgetHeight(*built.widget, inner);
            if (actual && *actual != height) {
                height = *actual;
                heightsChanged = true;
            }
        }
        const int y = int(std::round(top)) + entry.margins.top();
        built.widget->setGeometry(entry.margins.left(), y - offset, inner, height);
        applyTransition(*built.widget, displayedPresence(entry), entry.transition,
                        entry.blockTop - (entry.top + entry.margins.top()));
        built.widget->show();
    }
    for (auto it = m_built.begin(); it != m_built.end();) {
        if (!kept.contains(it.key()) || !it->widget) {
            spare(it.key(), *it);
            it = m_built.erase(it);
        } else {
            ++it;
        }
    }
    placeLeaving(offset);
    m_placing = false;
    if (deferred) {
        scheduleBuildAround();
    }
    if (heightsChanged && m_corrections < 4) {
        // Rows just built differ from their measurement: lay out again now, before anything
        // shows at the measured places.
        ++m_corrections;
        relayoutKeepingView();
        --m_corrections;
    } else if (heightsChanged) {
        scheduleRelayout();
    }
    updatePinnedHeader();
}

void RuleCollapsibleStickyGroupList::placeLeaving(int offset) {
    for (const Leaving& leaving : std::as_const(m_leaving)) {
        QWidget* widget = leaving.built.widget;
        if (!widget) {
            continue;
        }
        const Entry& entry = leaving.entry;
        const int height = entry.height_ - entry.margins.top() - entry.margins.bottom();
        widget->setGeometry(entry.margins.left(), int(std::round(leaving.top)) + entry.margins.top() - offset,
                            std::max(0, contentWidth() - entry.margins.left() - entry.margins.right()),
                            height);
        applyTransition(*widget, displayedPresence(leaving), entry.transition,
                        entry.blockTop - (entry.top + entry.margins.top()));
        // What stays slides over what goes.
        widget->lower();
        widget->show();
    }
}

QWidget* RuleCollapsibleStickyGroupList::leavingRowWidget(const QString& rowID) const {
    for (const Leaving& leaving : m_leaving) {
        if (leaving.entry.key == rowKey(rowID)) {
            return leaving.built.widget;
        }
    }
    return nullptr;
}

void RuleCollapsibleStickyGroupList::spare(const QString& key, Built built) {
    if (!built.widget) {
        return;
    }
    built.widget->hide();
    m_spares.append({key, std::move(built)});
    if (m_spares.size() > kSpareLimit) {
        discard(m_spares.takeFirst().built.widget);
    }
}

QWidget* RuleCollapsibleStickyGroupList::takeSpare(const Entry& entry) {
    for (qsizetype index = m_spares.size() - 1; index >= 0; --index) {
        const Spare& candidate = m_spares[index];
        if (candidate.key == entry.key && candidate.built.contentKey == entry.contentKey) {
            QWidget* widget = candidate.built.widget;
            m_spares.removeAt(index);
            if (widget) {
                return widget;
            }
        }
    }
    const auto prepared = m_prepared.find(entry.key);
    if (prepared == m_prepared.end()) {
        return nullptr;
    }
    const Built built = *prepared;
    m_prepared.erase(prepared);
    if (built.widget && built.contentKey == entry.contentKey) {
        return built.widget;
    }
    discard(built.widget); // built for content the row no longer shows
    return nullptr;
}

void RuleCollapsibleStickyGroupList::refreshPreparedRows() {
    if (!m_delegate.preparedRows) {
        return;
    }
    m_toPrepare = m_delegate.preparedRows();
    // Widgets built ahead for rows no longer offered go.
    QHash<QString, QString> offered;
    for (const RuleStickyGroupListRow& row : std::as_const(m_toPrepare)) {
        offered.insert(rowKey(row.id), row.contentKey);
    }
    for (auto it = m_prepared.begin(); it != m_prepared.end();) {
        const auto wanted = offered.constFind(it.key());
        if (wanted == offered.cend() || *wanted != it->contentKey || !it->widget) {
            discard(it->widget);
            it = m_prepared.erase(it);
        } else {
            ++it;
        }
    }
    schedulePreparation();
}

QEvent::Type RuleCollapsibleStickyGroupList::prepareEventType() {
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

void RuleCollapsibleStickyGroupList::schedulePreparation() {
    if (m_prepareScheduled || m_toPrepare.isEmpty()) {
        return;
    }
    m_prepareScheduled = true;
    // One row a turn, after what is waiting: a key or a paint waits for one row at most.
    QCoreApplication::postEvent(this, new QEvent(prepareEventType()), Qt::LowEventPriority);
}

void RuleCollapsibleStickyGroupList::prepareNext() {
    while (!m_toPrepare.isEmpty()) {
        const RuleStickyGroupListRow row = m_toPrepare.takeFirst();
        const QString key = rowKey(row.id);
        const auto built = m_built.constFind(key);
        const bool present =
            (built != m_built.cend() && built->widget && built->contentKey == row.contentKey) ||
            m_prepared.contains(key) ||
            std::any_of(m_spares.cbegin(), m_spares.cend(), [&](const Spare& spare) {
                return spare.key == key && spare.built.contentKey == row.contentKey && spare.built.widget;
            });
        if (present || !row.make) {
            continue;
        }
        QWidget* widget = row.make();
        if (!widget) {
            continue;
        }
        widget->setParent(viewport());
        // Shown once out of sight, above the viewport, it is polished and laid out at its width
        // now rather than when its row first shows; hidden again, it waits for that row.
        const int inner = std::max(0, contentWidth() - row.margins.left() - row.margins.right());
        const int height = widgetHeight(*widget, inner).value_or(row.height ? row.height(inner) : 0);
        widget->setGeometry(row.margins.left(), -height - 1, inner, height);
        widget->show();
        widget->hide();
        // Painted once into a throwaway picture, it leaves in the shared caches what its first
        // paint would make there (glyphs, symbols, frames of its size).
        QImage picture(QSize(std::max(1, inner), std::max(1, height)) * widget->devicePixelRatioF(),
                       QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(widget->devicePixelRatioF());
        picture.fill(Qt::transparent);
        widget->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
        if (m_heightsWidth == contentWidth()) {
            // The row's height is known before the row is laid out.
            m_heights.insert(key + QLatin1Char('\n') + row.contentKey, height);
        }
        m_prepared.insert(key, {widget, row.contentKey});
        return;
    }
}

void RuleCollapsibleStickyGroupList::discard(QWidget* widget) {
    if (!widget) {
        return;
    }
    // A header may be discarded from inside its own click; it goes on a later turn, after the
    // paint that shows what replaces it.
    widget->hide();
    m_discarded.append(widget);
    if (!m_deleteScheduled) {
        m_deleteScheduled = true;
        QCoreApplication::postEvent(this, new QEvent(deleteDiscardedEventType()), Qt::LowEventPriority);
    }
}

QEvent::Type RuleCollapsibleStickyGroupList::deleteDiscardedEventType() {
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

QList<RuleStickyGroupHeaderFrame> RuleCollapsibleStickyGroupList::headerFrames() const {
    QList<RuleStickyGroupHeaderFrame> frames;
    const int offset = scrollOffset();
    for (const Entry& entry : m_entries) {
        if (entry.isHeader) {
            frames.append({m_groupIDs[entry.group], displayedTop(entry) - offset, qreal(entry.height_)});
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
        if (displayedTop(entry) - offset < 0) {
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
    m_pinnedOffset = next && next->group == pinned->group + 1
                         ? std::min<qreal>(0, (displayedTop(*next) - offset) - pinned->height_)
                         : 0;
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

QEvent::Type RuleCollapsibleStickyGroupList::buildAroundEventType() {
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

void RuleCollapsibleStickyGroupList::scheduleBuildAround() {
    if (m_buildAroundScheduled) {
        return;
    }
    m_buildAroundScheduled = true;
    // Low priority, like the repaint the rows just placed asked for, and posted after it: the
    // viewport paints first.
    QCoreApplication::postEvent(this, new QEvent(buildAroundEventType()), Qt::LowEventPriority);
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
            relayoutKeepingView();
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
    if (event->type() == deleteDiscardedEventType()) {
        m_deleteScheduled = false;
        for (const QPointer<QWidget>& widget : std::exchange(m_discarded, {})) {
            if (widget) {
                widget->deleteLater();
            }
        }
        return true;
    }
    if (event->type() == prepareEventType()) {
        m_prepareScheduled = false;
        // Hidden or not laid out yet, it goes on when it shows or gets its size.
        if (isVisible() && contentWidth() > 0) {
            prepareNext();
            schedulePreparation();
        }
        return true;
    }
    if (event->type() == buildAroundEventType()) {
        m_buildAroundScheduled = false;
        m_buildAround = true;
        placeWidgets();
        return true;
    }
    if (event->type() == UiEnvironment::changeEventType()) {
        viewport()->update();
    }
    return QAbstractScrollArea::event(event);
}

bool RuleCollapsibleStickyGroupList::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest && !m_placing) {
        // A row's widget told its parent that its size changed (its permission note arrived,
        // say): lay out again from the built rows' own heights, in one pass.
        const int width = contentWidth();
        for (const Entry& entry : std::as_const(m_entries)) {
            const std::optional<int> height = builtHeight(entry, width);
            if (height && *height + entry.margins.top() + entry.margins.bottom() != entry.height_) {
                relayoutKeepingView();
                break;
            }
        }
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void RuleCollapsibleStickyGroupList::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), appPaletteOf(this).inspectorBackground);
}

void RuleCollapsibleStickyGroupList::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    layoutEntries();
    updateEmptyState();
    schedulePreparation();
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
    refreshPreparedRows();
}

} // namespace mivo
