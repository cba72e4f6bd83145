#pragma once

#include <QAbstractScrollArea>
#include <QEvent>
#include <QGraphicsEffect>
#include <QHash>
#include <QList>
#include <QMargins>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTransform>
#include <QVariantAnimation>
#include <functional>
#include <optional>

namespace mivo {

/// How a row comes and goes in an animated change of the list.
enum class RuleStickyRowTransition {
    /// Fades in and out where it lies.
    fade,
    /// Fades and scales from 0.98, about the top edge of its `transitionBlock`.
    scaleAndFade,
};

/// One row of an expanded group, described without its widget: the list measures rows by
/// `height` and builds a widget only for rows that meet the viewport (or the screen around it).
struct RuleStickyGroupListRow {
    /// Identity: a built widget is kept while its id and `contentKey` stay; scroll target.
    QString id;
    /// What the widget shows; a change builds it anew.
    QString contentKey;
    /// Room around the widget, part of the row.
    QMargins margins;
    /// The widget's height for a width (the row's width less the margins).
    std::function<int(int width)> height;
    std::function<QWidget*()> make;
    RuleStickyRowTransition transition = RuleStickyRowTransition::fade;
    /// Adjacent rows with the same block scale together about the block's top; empty: the
    /// row's own top.
    QString transitionBlock;
};

/// What a row shows while it comes or goes: its picture at `opacity`, scaled by `scale` about
/// the horizontal centre at `anchorY` (widget coordinates).
class RuleStickyRowTransitionEffect final : public QGraphicsEffect {
    Q_OBJECT
public:
    explicit RuleStickyRowTransitionEffect(QObject* parent = nullptr)
        : QGraphicsEffect(parent) {}

    qreal opacity() const { return m_opacity; }
    qreal scale() const { return m_scale; }
    qreal anchorY() const { return m_anchorY; }
    void setState(qreal opacity, qreal scale, qreal anchorY);

    QRectF boundingRectFor(const QRectF& rect) const override;

protected:
    void draw(QPainter* painter) override;

private:
    QTransform transformFor(const QRectF& rect) const;

    qreal m_opacity = 1;
    qreal m_scale = 1;
    qreal m_anchorY = 0;
};

/// Where a group's header lies: `minY` from the top of the visible list (negative above it).
struct RuleStickyGroupHeaderFrame {
    QString id;
    qreal minY = 0;
    qreal height = 0;
    bool operator==(const RuleStickyGroupHeaderFrame&) const = default;
};

/// A vertical list of collapsible groups whose header stays pinned at the top while its rows
/// scroll under it, pushed up by the next group's header as that one arrives.
///
/// The list places headers and rows itself from the heights its owner gives, and keeps widgets
/// only for what meets the viewport plus one screen above and below, reused by identity; so
/// neither a refresh nor a scroll builds or lays out every row. What meets the viewport is built
/// before it paints, the screens around it on a later turn, after the paint. Widgets that fall
/// out of reach wait hidden, a few dozen at most, for their identity and content to come back
/// (a search erased to the list it narrowed); widgets that go are deleted after the paint. The
/// rows the owner offers ahead (`Delegate::preparedRows`) are built one a turn while the list is
/// shown and wait hidden until a row takes them. A
/// built row's own height wins over the owner's measurement once it is known. Group ids may repeat: the
/// expanded set is by id, so one id expands or collapses every group holding it, and a scroll goes to its
/// first.
///
/// The owner keeps the expanded set (`expandedGroupIDsChanged` reports the list's toggles) and
/// drives scrolling by two tokens, which act only when they change. The list's own scrolls run
/// on the next turn of the event loop and jump without animation. Main thread.
///
/// A header's toggle (and `reloadAnimated`) moves the list with the application's ease-out
/// curve over 0.3 s: what stays slides from where it shows to its new place, what comes fades
/// (or scales and fades) in where it will lie, what goes fades out where it lay, under the
/// rest. A change during the motion starts from what shows then, so it never jumps. Rows that
/// grow once built (a permission note that arrives late) are measured again from their widget
/// in one pass, the rows above the viewport keeping what shows in place.
class RuleCollapsibleStickyGroupList final : public QAbstractScrollArea {
    Q_OBJECT
public:
    using Toggle = std::function<void()>;
    struct Delegate {
        /// A group's header for its expanded state; the same builder makes the pinned copy,
        /// which differs only in its toggle.
        std::function<QWidget*(int group, bool isExpanded, Toggle toggle)> header;
        std::function<int(int group, int width)> headerHeight;
        /// What a group's header shows beyond its expansion (its count, say); a change builds
        /// it anew. None: the header depends on its expansion alone.
        std::function<QString(int group)> headerContent;
        /// The rows of an expanded group, in order.
        std::function<QList<RuleStickyGroupListRow>(int group)> rows;
        /// What shows without groups, built for the list's size.
        std::function<QWidget*(QSize size)> emptyState;
        /// The owner's scrolling, run when the list first shows and on each change of
        /// `initialScrollToken`.
        std::function<void(RuleCollapsibleStickyGroupList& list)> initialScroll;
        /// Rows worth building before any group shows them (every row a search may bring):
        /// asked for when the list shows, built one a turn while the list stays shown and laid
        /// out once out of sight, then kept hidden for their row to come. None: nothing is
        /// built ahead.
        std::function<QList<RuleStickyGroupListRow>()> preparedRows;
    };

    explicit RuleCollapsibleStickyGroupList(Delegate delegate, QWidget* parent = nullptr);
    ~RuleCollapsibleStickyGroupList() override;

    /// The groups in display order; rebuilds the rows.
    void setGroupIDs(QStringList ids);
    const QStringList& groupIDs() const { return m_groupIDs; }
    /// The groups and the expanded set together, laid out once.
    void setGroups(QStringList ids, QSet<QString> expanded);
    void setExpandedGroupIDs(QSet<QString> ids);
    const QSet<QString>& expandedGroupIDs() const { return m_expanded; }
    void setScrollToTopToken(qint64 token);
    void setInitialScrollToken(qint64 token);
    /// Asks the delegate again for every header and row; widgets whose identity and content key
    /// stay are kept.
    void reload();
    /// Asks the delegate again for the rows to build ahead (as showing does): widgets built
    /// ahead for rows it no longer offers go, the rows not built yet are built on later turns.
    void refreshPreparedRows();
    /// As `reload`, moving from what shows now to the new layout with the shared animation.
    void reloadAnimated();

    /// What a header's toggle does: flips the group's id in the expanded set; collapsing from
    /// the pinned header then brings the group's header to the top on the next turn.
    void toggleGroup(int group, bool fromPinnedHeader);

    /// Scrolls now so the first header of `id` is at the top; false for an unknown id.
    bool scrollToGroup(const QString& id);
    /// Scrolls now so the point `anchor` (unit coordinates) of the row's widget meets the same
    /// point of the viewport; false for a row that is not shown.
    bool scrollToRow(const QString& rowID, QPointF anchor);

    int scrollOffset() const;
    void setScrollOffset(int offset);
    int contentHeight() const { return m_contentHeight; }
    /// Every header's frame, in list order.
    QList<RuleStickyGroupHeaderFrame> headerFrames() const;
    std::optional<int> pinnedGroup() const { return m_pinnedGroup; }
    /// How far the pinned header is pushed up (0 or negative).
    qreal pinnedOffset() const { return m_pinnedOffset; }
    QWidget* pinnedHeader() const { return m_pinnedHeader; }
    QWidget* emptyStateView() const { return m_emptyState; }
    QWidget* headerWidget(int group) const;
    QWidget* rowWidget(const QString& rowID) const;
    /// A row's widget rectangle in content coordinates (margins removed).
    std::optional<QRect> rowRect(const QString& rowID) const;
    /// Widgets built for headers and rows now (the pinned copy and empty state not counted).
    int builtWidgetCount() const { return int(m_built.size()); }
    /// Built widgets out of reach, kept hidden for reuse.
    int spareWidgetCount() const { return int(m_spares.size()); }
    /// Widgets built ahead that no row has taken yet.
    int preparedWidgetCount() const { return int(m_prepared.size()); }
    /// Rows still to be built ahead.
    int pendingPreparationCount() const { return int(m_toPrepare.size()); }
    /// The motion of the last animated change; stopped when none runs.
    QVariantAnimation& structureAnimation() { return m_animation; }
    /// The widget of a row fading out, until its motion ends.
    QWidget* leavingRowWidget(const QString& rowID) const;

signals:
    void expandedGroupIDsChanged(const QSet<QString>& ids);

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Entry {
        bool isHeader = false;
        int group = 0;
        QString key;
        QString contentKey;
        QMargins margins;
        std::function<int(int)> height;
        std::function<QWidget*()> make;
        RuleStickyRowTransition transition = RuleStickyRowTransition::fade;
        QString block;
        int top = 0;
        int height_ = 0;
        /// The top of the entry's transition block (its own top without one).
        int blockTop = 0;
    };
    struct Built {
        QPointer<QWidget> widget;
        QString contentKey;
    };
    /// Where an entry showed when the running motion began, and how present it was (0 gone,
    /// 1 fully there).
    struct Motion {
        /// None for an entry that comes: it lies at its new place from the start.
        std::optional<qreal> top;
        qreal presence = 1;
    };
    /// A widget out of reach, kept hidden for the entry `key` showing `built.contentKey`.
    struct Spare {
        QString key;
        Built built;
    };
    /// An entry that went in the running motion: it fades out where it showed.
    struct Leaving {
        Entry entry;
        Built built;
        qreal top = 0;
        qreal presence = 1;
    };

    void rebuildEntries();
    void layoutEntries();
    /// Lays out again after rows changed their own height, keeping the first entry that shows
    /// where it is.
    void relayoutKeepingView();
    void placeWidgets();
    void placeLeaving(int offset);
    void updatePinnedHeader();
    void updateEmptyState();
    void scheduleRelayout();
    /// Builds the rows kept around the viewport that placing left out, on a later turn.
    void scheduleBuildAround();
    static QEvent::Type buildAroundEventType();
    /// Keeps a widget that left reach hidden for reuse, the oldest spare going past the limit.
    void spare(const QString& key, Built built);
    /// The spare widget of `entry`, taken out of the spares; null without one.
    QWidget* takeSpare(const Entry& entry);
    static QEvent::Type deleteDiscardedEventType();
    void schedulePreparation();
    static QEvent::Type prepareEventType();
    /// Builds the next row to build ahead, if its widget is not there yet.
    void prepareNext();
    int measured(const Entry& entry, int width);
    std::optional<int> builtHeight(const Entry& entry, int width) const;
    void discard(QWidget* widget);
    int contentWidth() const;
    void updateScrollRange();
    void stopAnimation();
    void finishAnimation();
    qreal displayedTop(const Entry& entry) const;
    qreal displayedPresence(const Entry& entry) const;
    qreal displayedTop(const Leaving& leaving) const { return leaving.top; }
    qreal displayedPresence(const Leaving& leaving) const { return leaving.presence * (1 - m_progress); }
    qreal displayedContentHeight() const;
    void applyTransition(QWidget& widget, qreal presence, RuleStickyRowTransition transition, qreal anchorY);

    Delegate m_delegate;
    QStringList m_groupIDs;
    QSet<QString> m_expanded;
    qint64 m_scrollToTopToken = 0;
    qint64 m_initialScrollToken = 0;
    QList<Entry> m_entries;
    QHash<QString, int> m_rowIndex;
    QHash<QString, Built> m_built;
    /// Oldest first.
    QList<Spare> m_spares;
    /// Hidden, deleted on a turn after the paint.
    QList<QPointer<QWidget>> m_discarded;
    /// Rows to build ahead, next first.
    QList<RuleStickyGroupListRow> m_toPrepare;
    /// Widgets built ahead, hidden, by entry key.
    QHash<QString, Built> m_prepared;
    /// Heights by entry key and content key, for one width.
    QHash<QString, int> m_heights;
    int m_heightsWidth = -1;
    int m_contentHeight = 0;
    std::optional<int> m_pinnedGroup;
    qreal m_pinnedOffset = 0;
    QPointer<QWidget> m_pinnedHeader;
    QString m_pinnedKey;
    QPointer<QWidget> m_emptyState;
    QSize m_emptyStateSize;
    QVariantAnimation m_animation;
    /// The running motion's eased progress; 1 when none runs.
    qreal m_progress = 1;
    QHash<QString, Motion> m_motions;
    QList<Leaving> m_leaving;
    int m_fromContentHeight = 0;
    bool m_relayoutScheduled = false;
    bool m_buildAroundScheduled = false;
    bool m_deleteScheduled = false;
    bool m_prepareScheduled = false;
    /// The next placing builds every row within reach, not only those meeting the viewport.
    bool m_buildAround = false;
    bool m_didShow = false;
    bool m_placing = false;
    int m_corrections = 0;
};

} // namespace mivo
