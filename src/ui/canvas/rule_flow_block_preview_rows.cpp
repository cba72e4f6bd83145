#include "ui/canvas/rule_flow_block_preview_rows.h"

#include "model/definitions/rule_component_kind.h"
#include "model/json/json_coding.h"
#include "model/presentation/component_support_texts.h"
#include "shared/analytics_tracker.h"
#include "ui/canvas/rule_flow_glyphs.h"
#include "ui/canvas/rule_flow_node_pieces.h"
#include "ui/canvas/rule_flow_styles.h"
#include "ui/editor/rule_execution_status_presentation.h"
#include "ui/execution_log_window.h"
#include "widgets/theme/system_font.h"

#include <QPainter>
#include <QPainterPath>

namespace mivo {

namespace {

constexpr qreal kRowSpacing = 2;
constexpr qreal kMarkerGap = 5;
constexpr qreal kStatusIconShift = 5;

QString placeholderText(RuleNodeKind kind) {
    switch (kind) {
    case RuleNodeKind::trigger:
        return QStringLiteral("Add a trigger");
    case RuleNodeKind::condition:
        return QStringLiteral("Select a variable");
    case RuleNodeKind::action:
        break;
    }
    return QStringLiteral("Add an action");
}

qreal markerLane(RuleNodeKind kind) { return kind == RuleNodeKind::condition ? 1.8 : 6; }

qreal markerHeight() { return std::max<qreal>(0, RuleFlowTextMetrics::bodyLineHeight() - 5); }

std::pair<QString, bool> presentedText(const RuleComponentPreviewPresentation& presentation) {
    if (const auto* plain = std::get_if<RuleComponentPreviewPresentation::Text>(&presentation.content)) {
        return {plain->text, plain->isConfigured};
    }
    const auto& sentence = std::get<RuleComponentConfiguredPreviewPresentation>(presentation.content);
    return {RuleComponentDescriptionPart::plainText(sentence.parts), sentence.isConfigured};
}

TelemetryProperties stepProperties(const QUuid& ruleID, const QUuid& executionID, const RuleNode& node,
                                   const RuleFlowPreviewRow& row) {
    return {{QStringLiteral("rule_id"), uuidText(ruleID)},
            {QStringLiteral("execution_id"), uuidText(executionID)},
            {QStringLiteral("node_id"), uuidText(node.id)},
            {QStringLiteral("component_instance_id"), uuidText(row.instanceID.value_or(QUuid()))},
            {QStringLiteral("component_key"), row.componentKey},
            {QStringLiteral("component_kind"), storedString(node.kind)}};
}

} // namespace

RuleFlowBlockPreviewRows::RuleFlowBlockPreviewRows(std::shared_ptr<RuleFlowNodeInteractionGate> gate,
                                                   QGraphicsItem* pressTarget, Services services,
                                                   QGraphicsItem* parent)
    : QGraphicsObject(parent)
    , m_gate(std::move(gate))
    , m_pressTarget(pressTarget)
    , m_services(std::move(services)) {
    setAcceptedMouseButtons(Qt::NoButton);
}

QColor RuleFlowBlockPreviewRows::markerColor(bool isConfigured, qreal opacity, const AppPalette& palette) {
    QColor color = palette.primaryText;
    color.setAlphaF(color.alphaF() * (isConfigured ? 0.35 : opacity));
    return color;
}

void RuleFlowBlockPreviewRows::setContent(const QUuid& ruleID, const RuleNode& node,
                                          const RuleFlowPreviewPresentations& presentations,
                                          std::shared_ptr<const RuleExecutionItemStatusSnapshot> itemStatuses,
                                          std::shared_ptr<const RuleExecutionCanvasSnapshot> canvasSnapshot) {
    // Laying text out is the costly part of a card: skip it when nothing shown changed.
    if (m_hasContent && ruleID == m_ruleID && node.id == m_node.id && node.kind == m_node.kind &&
        node.instances == m_node.instances && itemStatuses == m_itemStatuses &&
        canvasSnapshot == m_canvasSnapshot && presentations == m_presentations) {
        return;
    }
    const auto inspectState = [](const std::shared_ptr<const RuleExecutionCanvasSnapshot>& snapshot) {
        return snapshot ? std::optional(snapshot->isInspecting) : std::nullopt;
    };
    const bool inspectModeChanged =
        m_hasContent && inspectState(m_canvasSnapshot) != inspectState(canvasSnapshot);
    m_hasContent = true;
    m_ruleID = ruleID;
    // Only what the rows show: copying the subtree would cost as much as the rule below it.
    m_node = RuleNode{node.id, node.kind, node.title, node.instances, {}, node.conditionMatchMode};
    m_canvasSnapshot = std::move(canvasSnapshot);
    m_itemStatuses = itemStatuses;
    m_presentations = presentations;
    if (inspectModeChanged) {
        resetInspectionState();
    }

    prepareGeometryChange();
    m_rows.clear();
    m_layouts.clear();
    const QList<qreal> heights = RuleFlowTextMetrics::previewRowHeights(m_node, presentations, 1);
    const qreal inset = RuleFlowTextMetrics::previewRowInsets(node.kind == RuleNodeKind::condition, 1);
    const qreal textLeft = inset + markerLane(node.kind) + kMarkerGap;
    const qreal textWidth = RuleFlowTextMetrics::previewTextWidth(m_node, 1);
    const QFont font = systemFont(13);
    qreal top = 0;
    const auto addRow = [&](RuleFlowPreviewRow row, qreal height) {
        auto layout = std::make_unique<QTextLayout>(row.text, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout->setTextOption(option);
        layout->setCacheEnabled(true);
        layout->beginLayout();
        qreal y = 0;
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLineWidth(textWidth);
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout->endLayout();
        row.textOrigin = QPointF(textLeft, top);
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            row.lines.append(
                QRectF(textLeft + line.x(), top + line.y(), line.naturalTextWidth(), line.height()));
        }
        row.frame = QRectF(0, top, textLeft + textWidth, height);
        top += height + kRowSpacing;
        m_rows.push_back(std::move(row));
        m_layouts.push_back(std::move(layout));
    };

    if (node.instances.empty()) {
        RuleFlowPreviewRow row;
        row.text = placeholderText(node.kind);
        addRow(std::move(row), heights.value(0));
    } else {
        for (std::size_t i = 0; i < node.instances.size(); ++i) {
            const RuleComponentInstance& instance = node.instances[i];
            RuleFlowPreviewRow row;
            row.instanceID = instance.id;
            row.componentKey = instance.key.rawValue();
            if (const auto found = presentations.constFind(instance.id); found != presentations.constEnd()) {
                std::tie(row.text, row.isConfigured) = presentedText(*found);
            } else {
                row.text = unknownComponentTitle(ruleComponentKind(node.kind));
            }
            if (itemStatuses) {
                row.status = itemStatuses->status(node.id, instance.id);
            }
            if (m_canvasSnapshot) {
                row.explanation = ruleExecutionStepExplanation(node.id, instance.id, node.kind, row.status,
                                                               *m_canvasSnapshot);
            }
            row.isGreyed = row.status == RuleExecutionItemStatus::skipped ||
                           row.status == RuleExecutionItemStatus::notReached;
            addRow(std::move(row), heights.value(qsizetype(i)));
        }
    }
    m_size = QSizeF(inset + 6 + (260 - 2 * 11), std::max<qreal>(0, top - kRowSpacing));
    updateTargets();
    QGraphicsObject::update();
}

RuleExecutionInspectionHoverTarget* RuleFlowBlockPreviewRows::hoverTarget(int row) const {
    return row >= 0 && row < int(m_targets.size()) ? m_targets[std::size_t(row)] : nullptr;
}

void RuleFlowBlockPreviewRows::updateTargets() {
    // The placeholder row has no overlay; every instance row has one.
    const std::size_t wanted = m_rows.size() == 1 && !m_rows.front().instanceID ? 0 : m_rows.size();
    while (m_targets.size() > wanted) {
        delete m_targets.back();
        m_targets.pop_back();
    }
    while (m_targets.size() < wanted) {
        m_targets.push_back(new RuleExecutionInspectionHoverTarget(m_pressTarget, this));
    }
    for (std::size_t i = 0; i < wanted; ++i) {
        const RuleFlowPreviewRow& row = m_rows[i];
        RuleExecutionInspectionHoverTarget* target = m_targets[i];
        target->setPos(row.frame.topLeft());
        target->setSize(row.frame.size());
        QList<QRectF> lines;
        for (const QRectF& line : row.lines) {
            lines.append(line.translated(-row.frame.topLeft()));
        }
        const int index = int(i);
        target->update(
            isInspecting(), lines, [this, index](bool hovering) { handleHoverChanged(index, hovering); },
            [this, index] {
                if (index < int(m_rows.size())) {
                    openLogs(m_rows[std::size_t(index)]);
                }
            });
    }
}

void RuleFlowBlockPreviewRows::handleHoverChanged(int index, bool hovering) {
    if (index >= int(m_rows.size())) {
        return;
    }
    const RuleFlowPreviewRow& row = m_rows[std::size_t(index)];
    if (hovering) {
        m_hoveredInstanceID = row.instanceID;
        m_gate->hoveredPreviewItemID = row.instanceID;
        if (row.explanation.text) {
            trackHover(row);
        }
        if (m_services.tooltip) {
            m_services.tooltip(*this, index);
        }
    } else if (m_hoveredInstanceID && m_hoveredInstanceID == row.instanceID) {
        m_hoveredInstanceID.reset();
        if (m_gate->hoveredPreviewItemID == row.instanceID) {
            m_gate->hoveredPreviewItemID.reset();
        }
        if (m_services.tooltip) {
            m_services.tooltip(*this, -1);
        }
    }
    QGraphicsObject::update();
}

void RuleFlowBlockPreviewRows::trackHover(const RuleFlowPreviewRow& row) {
    if (!isInspecting() || !row.instanceID) {
        return;
    }
    if (m_trackedTooltipExecutionID != m_canvasSnapshot->executionID) {
        m_trackedTooltipExecutionID = m_canvasSnapshot->executionID;
        m_trackedTooltipInstanceIDs.clear();
    }
    if (m_trackedTooltipInstanceIDs.contains(*row.instanceID)) {
        return;
    }
    m_trackedTooltipInstanceIDs.insert(*row.instanceID);
    if (m_services.analytics) {
        m_services.analytics->track(AnalyticsEvent::canvasHoverComponentExecution,
                                    stepProperties(m_ruleID, m_canvasSnapshot->executionID, m_node, row));
    }
}

void RuleFlowBlockPreviewRows::openLogs(const RuleFlowPreviewRow& row) {
    if (!isInspecting()) {
        return;
    }
    if (m_services.analytics) {
        TelemetryProperties properties = stepProperties(m_ruleID, m_canvasSnapshot->executionID, m_node, row);
        properties.insert(QStringLiteral("source"), QStringLiteral("component_execution"));
        m_services.analytics->track(AnalyticsEvent::canvasClickExecutionLogs, properties);
    }
    if (m_services.logWindow) {
        m_services.logWindow->openExecution(m_canvasSnapshot->executionID);
    }
}

void RuleFlowBlockPreviewRows::resetInspectionState() {
    m_gate->hoveredPreviewItemID.reset();
    m_trackedTooltipExecutionID.reset();
    m_trackedTooltipInstanceIDs.clear();
}

InstantTooltipConfiguration RuleFlowBlockPreviewRows::tooltipConfiguration(int index,
                                                                           const AppPalette& palette) const {
    InstantTooltipConfiguration configuration;
    configuration.placement = InstantTooltipPlacement::Top;
    configuration.isEnabled = false;
    if (index < 0 || index >= int(m_rows.size())) {
        return configuration;
    }
    const RuleFlowPreviewRow& row = m_rows[std::size_t(index)];
    const RuleExecutionStepExplanation& explanation = row.explanation;
    configuration.content.text = explanation.text.value_or(QString());
    configuration.content.highlightedPrefix = QString();
    configuration.content.highlightColor = palette.primaryText;
    if (explanation.text) {
        if (const auto title = executionItemStatusTitle(explanation.status)) {
            configuration.content.highlightedPrefix = *title;
        }
    }
    if (explanation.status) {
        const auto presentation = RuleExecutionStatusPresentation::make(
            *explanation.status, RuleExecutionStatusSymbolStyle::item(m_node.kind));
        configuration.content.highlightColor = executionStatusColor(presentation.key, palette);
    }
    configuration.isEnabled = isInspecting() && explanation.text.has_value();
    configuration.activationFrames = row.lines;
    return configuration;
}

QRectF RuleFlowBlockPreviewRows::boundingRect() const { return QRectF(QPointF(), m_size); }

void RuleFlowBlockPreviewRows::paintMarker(QPainter& painter, const RuleFlowPreviewRow& row,
                                           const AppPalette& palette) const {
    const qreal m = markerHeight();
    const qreal firstLine = row.lines.isEmpty() ? row.frame.height() / 2 : row.lines.first().height() / 2;
    const qreal lane = markerLane(m_node.kind);
    const qreal left = row.textOrigin.x() - kMarkerGap - lane;
    const qreal centreY = row.frame.top() + firstLine;
    painter.setPen(Qt::NoPen);
    switch (m_node.kind) {
    case RuleNodeKind::trigger: {
        const QRectF circle(left + (lane - 5.8) / 2, centreY - 2.9 + 1.6, 5.8, 5.8);
        if (row.isConfigured) {
            painter.setBrush(markerColor(true, 0, palette));
            painter.drawEllipse(circle);
        } else {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(markerColor(false, 0.3, palette), 0.65));
            painter.drawEllipse(circle);
        }
        break;
    }
    case RuleNodeKind::condition: {
        const qreal top =
            row.frame.top() + RuleFlowStyles::previewMarkerTop(m, firstLine, row.frame.height());
        painter.setBrush(markerColor(row.isConfigured, 0.18, palette));
        painter.drawRoundedRect(QRectF(left, top, 1.8, m), 0.9, 0.9);
        break;
    }
    case RuleNodeKind::action: {
        // A small "play" triangle: filled once configured, outlined before.
        QPainterPath triangle;
        triangle.moveTo(left, centreY - 3.5);
        triangle.lineTo(left + 6, centreY);
        triangle.lineTo(left, centreY + 3.5);
        triangle.closeSubpath();
        const QColor color = markerColor(row.isConfigured, 0.3, palette);
        if (row.isConfigured) {
            painter.setBrush(color);
        } else {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(color, 0.9));
        }
        painter.drawPath(triangle);
        break;
    }
    }
}

void RuleFlowBlockPreviewRows::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    const UiEnvironment environment = RuleFlowStyles::environmentOf(*this);
    const AppPalette& palette = environment.palette();
    painter->setRenderHint(QPainter::Antialiasing);
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const RuleFlowPreviewRow& row = m_rows[i];
        painter->save();
        if (row.status) {
            RuleExecutionItemStatusIcon icon{row.status, m_node.kind, 1};
            icon.paint(*painter, QPointF(kStatusIconShift, row.frame.top()), palette);
        }
        QColor text = palette.bodyTextColor;
        if (row.isGreyed) {
            painter->setOpacity(ruleFlowGreyedOpacity);
            text = ruleFlowGreyed(text);
        }
        if (row.isGreyed) {
            AppPalette markerPalette = palette;
            markerPalette.primaryText = ruleFlowGreyed(palette.primaryText);
            paintMarker(*painter, row, markerPalette);
        } else {
            paintMarker(*painter, row, palette);
        }
        painter->setPen(text);
        m_layouts[i]->draw(painter, row.textOrigin);
        if (isInspecting() && row.instanceID && m_hoveredInstanceID == row.instanceID) {
            painter->setPen(QPen(palette.inspectionUnderline, 0.5));
            for (const QRectF& line : row.lines) {
                const qreal y = line.bottom() + 0.5;
                painter->drawLine(QPointF(line.left(), y), QPointF(line.right(), y));
            }
        }
        painter->restore();
    }
}

} // namespace mivo
