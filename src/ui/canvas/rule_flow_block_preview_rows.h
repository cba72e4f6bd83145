#pragma once

#include "engine/status/rule_execution_canvas_snapshot.h"
#include "engine/status/rule_execution_item_status_snapshot.h"
#include "model/document/rule_node.h"
#include "platform/uuid_key.h"
#include "ui/canvas/rule_execution_inspection_hover_target.h"
#include "ui/canvas/rule_flow_glyphs.h"
#include "ui/canvas/rule_flow_node_pieces.h"
#include "ui/canvas/rule_flow_text_metrics.h"
#include "ui/component_views/rule_component_previews.h"
#include "ui/logs/rule_execution_step_explanation.h"
#include "widgets/controls/instant_tooltip.h"

#include <QGraphicsObject>
#include <QPainterPath>
#include <QSet>
#include <QStaticText>
#include <memory>
#include <vector>

// The lower part of a node card: one row per component instance (or one placeholder row), each
// a kind marker, the instance's preview sentence (words and value chips, through the component
// preview layout) and, while the canvas shows a run, the step's status mark. Steps the run
// skipped or never reached are drawn grey. While a run is inspected a row's text lines react to
// the pointer: hovering underlines them, claims the card's click (through the card's gate) and
// offers the step's explanation as a tooltip; a click opens the log window at that run. The
// sentences are laid out and their texts prepared once per content change, at scale 1; painting
// only draws. Main thread.

namespace mivo {

class AnalyticsTracker;
class ExecutionLogWindow;
struct AppPalette;

/// One row as laid out.
struct RuleFlowPreviewRow {
    /// None for the placeholder row of a node without instances.
    std::optional<QUuid> instanceID;
    QString componentKey;
    /// The preview as plain text.
    QString text;
    bool isConfigured = false;
    std::optional<RuleExecutionItemStatus> status;
    RuleExecutionStepExplanation explanation;
    /// Skipped or not reached in the shown run: grey at `ruleFlowGreyedOpacity`.
    bool isGreyed = false;
    /// In the rows' coordinates.
    QRectF frame;
    /// Where the preview sentence's own coordinates start.
    QPointF textOrigin;
    /// The middle of the sentence's first line, where the marker and the status mark centre.
    qreal firstLineCenter = 0;
    /// The sentence's texts and chips: what the inspection underline strokes.
    QList<QRectF> anchors;
    /// The anchors merged into one rectangle per line: where the pointer counts.
    QList<QRectF> lines;
};

class RuleFlowBlockPreviewRows final : public QGraphicsObject {
    Q_OBJECT
public:
    struct Services {
        AnalyticsTracker* analytics = nullptr;
        ExecutionLogWindow* logWindow = nullptr;
        /// Shows a hovered row's tooltip and withdraws it when the hover ends.
        RuleFlowTooltipRequest tooltip;
    };

    /// `gate` is the card's; `pressTarget` is the card, whose presses the rows watch.
    RuleFlowBlockPreviewRows(std::shared_ptr<RuleFlowNodeInteractionGate> gate, QGraphicsItem* pressTarget,
                             Services services, QGraphicsItem* parent = nullptr);

    /// Lays the rows out again when anything they show changed.
    void setContent(const QUuid& ruleID, const RuleNode& node,
                    const RuleFlowPreviewPresentations& presentations,
                    std::shared_ptr<const RuleExecutionItemStatusSnapshot> itemStatuses,
                    std::shared_ptr<const RuleExecutionCanvasSnapshot> canvasSnapshot);

    /// The card's inner area (inside its border), in the rows' coordinates: nothing the rows
    /// paint reaches past it, however wide a chip or word is laid out. The card sets it as it
    /// paints, before its children.
    void setClipArea(const QPainterPath& area);

    const std::vector<RuleFlowPreviewRow>& rows() const { return m_rows; }
    bool isInspecting() const { return m_canvasSnapshot && m_canvasSnapshot->isInspecting; }
    std::optional<QUuid> hoveredInstanceID() const { return m_hoveredInstanceID; }
    RuleExecutionInspectionHoverTarget* hoverTarget(int row) const;
    /// The row's sentence as laid out (in the row's `textOrigin` coordinates).
    const RuleComponentPreviewLayout& previewLayout(int row) const;
    /// The row's tooltip: enabled in inspect mode when the step has an explanation, its text
    /// lines (rows' coordinates) as activation frames.
    InstantTooltipConfiguration tooltipConfiguration(int row, const AppPalette& palette) const;

    /// Marker colour: the primary text at 0.35 when configured, else at `opacity`.
    static QColor markerColor(bool isConfigured, qreal opacity, const AppPalette& palette) {
        return RuleFlowPreviewMarker::color(isConfigured, opacity, palette);
    }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    /// Hands the hovered row's tooltip its current configuration.
    void refreshShownTooltip();
    void handleHoverChanged(int row, bool hovering);
    void trackHover(const RuleFlowPreviewRow& row);
    void openLogs(const RuleFlowPreviewRow& row);
    void resetInspectionState();
    void updateTargets();
    void paintSentence(QPainter& painter, std::size_t row, const AppPalette& palette) const;

    /// A row's sentence and its texts, ready to draw.
    struct Drawing {
        RuleComponentPreviewLayout preview;
        struct Text {
            QStaticText text;
            QPointF topLeft;
            /// The tag whose title it is, or −1 for words.
            qsizetype tag = -1;
        };
        QList<Text> texts;
        QFont textFont;
        QFont tagFont;
    };

    std::shared_ptr<RuleFlowNodeInteractionGate> m_gate;
    QGraphicsItem* m_pressTarget;
    Services m_services;
    QUuid m_ruleID;
    RuleNode m_node;
    std::shared_ptr<const RuleExecutionCanvasSnapshot> m_canvasSnapshot;
    std::shared_ptr<const RuleExecutionItemStatusSnapshot> m_itemStatuses;
    RuleFlowPreviewPresentations m_presentations;
    bool m_hasContent = false;
    std::vector<RuleFlowPreviewRow> m_rows;
    std::vector<Drawing> m_drawings;
    std::vector<RuleExecutionInspectionHoverTarget*> m_targets;
    QSizeF m_size;
    QPainterPath m_clipArea;
    std::optional<QUuid> m_hoveredInstanceID;
    std::optional<QUuid> m_trackedTooltipExecutionID;
    UuidSet m_trackedTooltipInstanceIDs;
};

} // namespace mivo
