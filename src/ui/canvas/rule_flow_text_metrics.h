#pragma once

#include "model/document/rule_node.h"
#include "model/presentation/rule_component_description.h"
#include "platform/uuid_key.h"

#include <QFont>
#include <QHash>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QUuid>
#include <optional>

// Card heights estimated from the texts a node card shows, before any card is drawn: the title
// line and one preview row per instance, where a component sentence flows its text pieces and
// tokens like the card's own sentence layout. Every function takes a scale s and works with
// max(0.001, s); lengths below are at scale 1. Main thread (font metrics need the GUI
// application).

namespace mivo {

using RuleFlowPreviewPresentations = UuidHash<RuleComponentPreviewPresentation>;

namespace RuleFlowTextMetrics {

/// One run of sentence items that never split across rows.
struct SentenceGroup {
    qreal width = 0;
    qreal height = 0;
    bool startsNewRow = false;
    friend bool operator==(const SentenceGroup&, const SentenceGroup&) = default;
};

/// The status badge in the card's bottom-trailing corner: a square of `badgeSide`, `badgeTrailingInset`
/// from the trailing edge and `badgeBottomInset` from the bottom. The card's last row leaves it
/// free: when that row's last line reaches into the badge's column, the row grows below its text
/// by as much as the badge needs.
inline constexpr qreal badgeSide = 13;
inline constexpr qreal badgeTrailingInset = 7;
inline constexpr qreal badgeBottomInset = 5;

/// ceil of the font's line spacing, for the interface font of `size` and `weight`.
qreal lineHeight(qreal size, QFont::Weight weight);
/// The card title's line height (15 pt semibold), computed once.
qreal titleLineHeight();
/// The preview text's line height at scale 1 (13 pt regular), computed once.
qreal bodyLineHeight();

/// Leading inset of a preview row: 11 + the half of the 19-point lane the row's marker leaves
/// (17.5 for trigger and action nodes, 19.6 for condition nodes).
qreal previewRowInsets(bool isConditionNode, qreal scale);
/// Width left to a row's text: 226.5 in trigger and action nodes, 228.6 in condition nodes.
qreal previewTextWidth(const RuleNode& node, qreal scale);

/// One height per row: the placeholder row of a node without instances, else one per instance;
/// the last row includes the room it leaves for the badge.
QList<qreal> previewRowHeights(const RuleNode& node, const RuleFlowPreviewPresentations& presentations,
                               qreal scale);
/// The height of a component sentence wrapped at `width`.
qreal sentenceHeight(const QList<RuleComponentDescriptionPart>& parts,
                     const std::optional<QString>& leadingHelp, qreal width, qreal scale);
/// A token chip: at most `width` wide and two lines tall; `accessoryWidth` is room for icons.
QSizeF tokenSize(const QString& title, qreal scale, qreal width, qreal accessoryWidth);
/// Items joined into groups where a flag forbids a break between them.
QList<SentenceGroup> sentenceGroups(const QList<QSizeF>& sizes, const QList<bool>& joinsPrevious,
                                    const QList<bool>& joinsNext, const QList<bool>& startsNewRow);
/// The card's height at scale 1.
qreal measuredHeight(const RuleNode& node, const RuleFlowPreviewPresentations& presentations);

} // namespace RuleFlowTextMetrics
} // namespace mivo
