#pragma once

#include "model/document/rule_enumerations.h"
#include "ui/canvas/rule_flow_text_metrics.h"
#include "widgets/controls/instant_tooltip.h"
#include "widgets/theme/app_palette.h"

#include <QColor>
#include <QGraphicsItem>
#include <QPointF>
#include <QString>
#include <functional>
#include <optional>

class QPainter;

// The small pieces that fill a node card and the add controls around it: the warning badge and
// its tooltip, the label of every add control (a plus and a title, with a chevron on menus), and the
// card surface picked by kind, selection, hover and the shown run. Lengths are canvas points at
// scale 1: the view's transform zooms them. Main thread (fonts).

namespace mivo {

namespace RuleFlowNodeWarningBadge {

inline constexpr qreal size = RuleFlowTextMetrics::badgeSide;

/// "When", "If" or "Do": the name a node goes by when its title is empty.
QString fallbackTitle(RuleNodeKind kind);
/// The badge's tooltip: a message that starts with the node's name (its title, else the
/// fallback title) and one space loses that start; a message that is just the name is empty.
QString tooltipText(const QString& title, const QString& fallbackTitle, const QString& message);
/// The incomplete ring in the warning colour, in a 13-point square at `topLeft`.
void paint(QPainter& painter, QPointF topLeft, const AppPalette& palette);

} // namespace RuleFlowNodeWarningBadge

/// How a canvas item asks for the canvas's one tooltip: with a configuration (its activation
/// frames in the item's coordinates) to show it for the item, with none to withdraw what the
/// item showed. A withdrawal from an item whose tooltip was already replaced changes nothing.
using RuleFlowTooltipRequest =
    std::function<void(const QGraphicsItem& item, std::optional<InstantTooltipConfiguration> configuration)>;

/// The warning badge on a card: draws the ring and, while the pointer is over it, shows the
/// validation message (`RuleFlowNodeWarningBadge::tooltipText`) in the canvas's tooltip. It takes
/// no mouse button, so a click on it still reaches the card.
class RuleFlowNodeWarningBadgeItem final : public QGraphicsItem {
public:
    RuleFlowNodeWarningBadgeItem(RuleFlowTooltipRequest tooltip, QGraphicsItem* parent);

    /// A hovered badge shows the new text at once.
    void setTooltipText(const QString& text);
    const QString& tooltipText() const { return m_text; }
    /// Placed above, enabled, the badge's square as its activation frame.
    InstantTooltipConfiguration tooltipConfiguration() const;
    bool isHovering() const { return m_isHovering; }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    void setHovering(bool hovering);

    RuleFlowTooltipRequest m_tooltip;
    QString m_text;
    bool m_isHovering = false;
};

/// The label of an add control: the plus glyph, the title and, on menus, a chevron.
struct RuleFlowAddControlLabel {
    QString title;
    bool isHighlighted = false;
    bool showsMenuIndicator = false;
    /// The plain plus (no disc or ring), lit by the label's hover.
    bool usesPlainPlus = false;
    qreal contentSpacing = 0;
    /// `textWidth(title)` when known.
    std::optional<qreal> measuredTextWidth;

    static constexpr qreal height = 24;
    static constexpr qreal glyphSide = 24;
    static constexpr qreal chevronWidth = 12;

    /// The title's width in 13-point regular text, rounded up, plus 4.
    static qreal textWidth(const QString& title);
    /// spacing + 24 + t + (spacing + 12 with the menu indicator).
    qreal width() const;
    QColor labelColor(bool hovering, const AppPalette& palette) const;
    void paint(QPainter& painter, QPointF topLeft, bool hovering, const AppPalette& palette) const;
};

/// The round or plain plus of an add control, in a 24-point square.
void paintRuleFlowPlusGlyph(QPainter& painter, QPointF topLeft, bool lit, bool plain,
                            const AppPalette& palette);

/// How a card's surface looks.
struct RuleFlowNodeSurface {
    QColor fill;
    /// Drawn over the content while hovered.
    std::optional<QColor> overlay;
    /// None for a node the shown run never reached.
    std::optional<QColor> border;
    qreal borderWidth = 1;
    AppShadowStyle shadow;

    static RuleFlowNodeSurface make(RuleNodeKind kind, bool isSelected, bool isHovering, bool isUnreached,
                                    const AppPalette& palette);
    static QColor kindFill(RuleNodeKind kind, const AppPalette& palette);
    static QColor kindBorder(RuleNodeKind kind, const AppPalette& palette);
};

/// `color` as the grey of the same luminance, at `color`'s alpha: how steps the run never got
/// to are drawn.
QColor ruleFlowGreyed(const QColor& color);
inline constexpr qreal ruleFlowGreyedOpacity = 0.58;

} // namespace mivo
