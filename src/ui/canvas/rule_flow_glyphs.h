#pragma once

#include "engine/records/rule_execution_item_status.h"
#include "model/document/rule_enumerations.h"
#include "ui/logs/rule_execution_status_presentation.h"

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <optional>

class QPainter;

namespace mivo {

struct AppPalette;

// The small glyphs of a node card: the "AND"/"OR" tag after a condition's title, the round kind
// symbol that starts every header, the status mark at the start of a preview row while the
// canvas shows a run, and the kind marker before a row's text. Like the rest of a card they are laid out at
// the zoom scale s = max(0.001, zoom) and scaled back by the card; lengths below are at s = 1. None of them
// keeps state or takes the pointer. Main thread (fonts).

/// The condition's match mode: "AND" or "OR" in 10-point text, 4 points of padding each side,
/// 15 points high on a 4-point rounded background.
struct RuleFlowConditionMatchModeTag {
    RuleConditionMatchMode matchMode = RuleConditionMatchMode::and_;
    qreal zoomScale = 1;

    /// "AND" or "OR", the same in every interface language.
    QString label() const;
    /// "Condition logic: " (translated) followed by the label.
    QString accessibleText() const;
    QFont font() const;
    QSizeF size() const;
    /// Draws the tag with its top-left corner at `topLeft`.
    void paint(QPainter& painter, QPointF topLeft, const AppPalette& palette) const;
};

/// The node kind's symbol ("bolt.fill", "arrow.triangle.branch", "arrow.up.right") at half the
/// icon's size in the kind's colour, on a control-coloured disc ringed in the kind's colour at
/// 0.2 opacity.
struct RuleNodeKindIcon {
    RuleNodeKind kind = RuleNodeKind::trigger;
    /// Diameter before zoom.
    qreal size = 19;
    qreal zoomScale = 1;

    QString symbolName() const;
    QColor color(const AppPalette& palette) const;
    qreal diameter() const;
    qreal symbolSize() const;
    qreal ringWidth() const;
    void paint(QPainter& painter, QPointF topLeft, const AppPalette& palette) const;
};

/// A preview row's status mark: an 11 × body-line-height slot, empty without a status, else the
/// status's item symbol in 10-point size moved by its optical offset, in the failure colour for
/// failed steps and the body text colour otherwise.
struct RuleExecutionItemStatusIcon {
    std::optional<RuleExecutionItemStatus> status;
    RuleNodeKind nodeKind = RuleNodeKind::action;
    qreal zoomScale = 1;

    /// The same with and without a status, so rows line up.
    QSizeF frameSize() const;
    /// None without a status.
    std::optional<RuleExecutionStatusPresentation> presentation() const;
    std::optional<QString> symbolName() const;
    /// Light for stopped and cancelled steps, regular otherwise.
    QFont::Weight weight() const;
    /// The symbol's optical offset, already multiplied by s; positive is right and down.
    QPointF offset() const;
    qreal symbolSize() const;
    QColor color(const AppPalette& palette) const;
    void paint(QPainter& painter, QPointF topLeft, const AppPalette& palette) const;
};

/// The mark before a preview row's text, by node kind: a dot (trigger), a bar (condition) or
/// the "play" symbol (action), solid in the primary text at 0.35 once the row is configured,
/// else outlined or fainter. It sits in a lane 1.8 wide (the bar) or 6 wide (the others), its
/// middle on the middle of the text's first line; the dot is moved down 1.6.
struct RuleFlowPreviewMarker {
    RuleNodeKind nodeKind = RuleNodeKind::action;
    bool isConfigured = false;

    static constexpr qreal dotDiameter = 5.8;
    static constexpr qreal barWidth = 1.8;
    /// The "play" symbol's font size: it is drawn in a square of this side.
    static constexpr qreal symbolSize = 8;

    /// The primary text at 0.35 when configured, else at `opacity`.
    static QColor color(bool isConfigured, qreal opacity, const AppPalette& palette);

    qreal laneWidth() const;
    /// The bar's height: the body line height less 5, never below 0.
    static qreal barHeight();
    /// "play.fill" or "play" for an action's row; none for the drawn dot and bar.
    std::optional<QString> symbolName() const;
    /// The marker's colour: unconfigured dots and symbols at 0.3, bars at 0.18.
    QColor color(const AppPalette& palette) const;
    /// Where the dot, bar or symbol square lies, for a lane starting at `laneLeft` and a first
    /// line whose middle is at `firstLineCenter`.
    QRectF frame(qreal laneLeft, qreal firstLineCenter) const;
    void paint(QPainter& painter, qreal laneLeft, qreal firstLineCenter, const AppPalette& palette) const;
};

} // namespace mivo
