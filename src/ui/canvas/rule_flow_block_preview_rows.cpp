#include "ui/canvas/rule_flow_block_preview_rows.h"

#include "model/definitions/component_support_texts.h"
#include "model/definitions/rule_component_kind.h"
#include "model/json/json_coding.h"
#include "shared/analytics_tracker.h"
#include "ui/canvas/rule_flow_glyphs.h"
#include "ui/canvas/rule_flow_node_pieces.h"
#include "ui/canvas/rule_flow_styles.h"
#include "ui/controls/rule_variable_hints.h"
#include "ui/logs/execution_log_window.h"
#include "ui/logs/rule_execution_status_presentation.h"
#include "widgets/theme/symbols.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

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

std::pair<QString, bool> presentedText(const RuleComponentPreviewPresentation& presentation) {
    if (const auto* plain = std::get_if<RuleComponentPreviewPresentation::Text>(&presentation.content)) {
        return {plain->text, plain->isConfigured};
    }
    const auto& sentence = std::get<RuleComponentConfiguredPreviewPresentation>(presentation.content);
    return {RuleComponentDescriptionPart::plainText(sentence.parts), sentence.isConfigured};
}

RuleComponentPreviewPresentation textPresentation(QString text) {
    return {RuleComponentPreviewPresentation::Text{std::move(text), false, std::nullopt}};
}

/// The roles a greyed row draws with, turned to grey.
AppPalette greyedPalette(const AppPalette& palette) {
    AppPalette greyed = palette;
    for (QColor* color :
         {&greyed.primaryText, &greyed.secondaryText, &greyed.activeForeground, &greyed.dangerForeground,
          &greyed.inlineControl.background, &greyed.inlineControl.inactiveForeground}) {
        *color = ruleFlowGreyed(*color);
    }
    return greyed;
}

void paintHintSymbol(QPainter& painter, const QRectF& frame, RuleVariableHintKind kind, qreal zoom,
                     const AppPalette& palette) {
    const qreal side = RuleComponentPreviewLayout::hintSymbolSize * zoom;
    paintSymbol(painter, QRectF(frame.center() - QPointF(side, side) / 2, QSizeF(side, side)),
                ruleVariableHintSymbol(kind), ruleVariableHintColor(kind, palette));
}

QStaticText preparedText(const QString& text, const QFont& font) {
    QStaticText prepared(text);
    prepared.setTextFormat(Qt::PlainText);
    prepared.prepare(QTransform(), font);
    return prepared;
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
    m_drawings.clear();
    // The card's height was measured from the same presentations; rows take the measured heights
    // so the card and its rows agree.
    const QList<qreal> heights = RuleFlowTextMetrics::previewRowHeights(m_node, presentations, 1);
    const qreal inset = RuleFlowTextMetrics::previewRowInsets(node.kind == RuleNodeKind::condition, 1);
    const qreal textLeft = inset + RuleFlowPreviewMarker{node.kind}.laneWidth() + kMarkerGap;
    const qreal textWidth = RuleFlowTextMetrics::previewTextWidth(m_node, 1);
    qreal top = 0;
    const auto addRow = [&](RuleFlowPreviewRow row, const RuleComponentInstance& instance,
                            const RuleComponentPreviewPresentation& presentation, qreal height) {
        Drawing drawing{RuleComponentPreviewLayout(instance, presentation, 1), {}, {}, {}};
        RuleComponentPreviewLayout& preview = drawing.preview;
        preview.layout(textWidth);
        row.textOrigin = QPointF(textLeft, top);
        for (const QRectF& anchor : preview.underlineAnchors()) {
            row.anchors.append(anchor.translated(row.textOrigin));
        }
        row.lines = mergeRectsIntoLines(row.anchors);
        // Items are centred in their flow row, so the first item's middle is the first line's.
        if (const RuleBlockPreviewText* text = preview.previewText()) {
            row.firstLineCenter = top + text->firstLineCenter();
        } else if (!preview.items().isEmpty()) {
            row.firstLineCenter = row.textOrigin.y() + preview.items().first().rect.center().y();
        } else {
            row.firstLineCenter = top + RuleBlockPreviewText::previewLineHeight() / 2;
        }
        if (!preview.isTextPresentation()) {
            drawing.textFont = preview.textFont();
            drawing.tagFont = preview.tagFont();
            const QFontMetricsF textMetrics(drawing.textFont);
            const QFontMetricsF tagMetrics(drawing.tagFont);
            const QList<RuleComponentPreviewLayout::Item>& items = preview.items();
            for (qsizetype i = 0; i < items.size(); ++i) {
                const RuleComponentPreviewLayout::Item& item = items[i];
                if (item.kind == RuleComponentPreviewLayout::Item::Kind::text) {
                    // Vertically centred in its frame, as a single line.
                    const QPointF topLeft(item.rect.left(),
                                          item.rect.top() + (item.rect.height() - textMetrics.height()) / 2);
                    drawing.texts.append({preparedText(item.text, drawing.textFont), topLeft, -1});
                } else if (item.kind == RuleComponentPreviewLayout::Item::Kind::tag) {
                    for (const auto& [line, baseline] : item.titleLines) {
                        const QPointF topLeft =
                            item.rect.topLeft() + baseline - QPointF(0, tagMetrics.ascent());
                        drawing.texts.append({preparedText(line, drawing.tagFont), topLeft, i});
                    }
                }
            }
        }
        row.frame = QRectF(0, top, textLeft + textWidth, height);
        top += height + kRowSpacing;
        m_rows.push_back(std::move(row));
        m_drawings.push_back(std::move(drawing));
    };

    if (node.instances.empty()) {
        RuleFlowPreviewRow row;
        row.text = placeholderText(node.kind);
        const RuleComponentPreviewPresentation presentation = textPresentation(row.text);
        addRow(std::move(row), RuleComponentInstance{}, presentation, heights.value(0));
    } else {
        for (std::size_t i = 0; i < node.instances.size(); ++i) {
            const RuleComponentInstance& instance = node.instances[i];
            RuleFlowPreviewRow row;
            row.instanceID = instance.id;
            row.componentKey = instance.key.rawValue();
            RuleComponentPreviewPresentation presentation;
            if (const auto found = presentations.constFind(instance.id); found != presentations.constEnd()) {
                presentation = *found;
                std::tie(row.text, row.isConfigured) = presentedText(presentation);
            } else {
                row.text = unknownComponentTitle(ruleComponentKind(node.kind));
                presentation = textPresentation(row.text);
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
            addRow(std::move(row), instance, presentation, heights.value(qsizetype(i)));
        }
    }
    m_size = QSizeF(inset + 6 + (260 - 2 * 11), std::max<qreal>(0, top - kRowSpacing));
    updateTargets();
    refreshShownTooltip();
    QGraphicsObject::update();
}

void RuleFlowBlockPreviewRows::refreshShownTooltip() {
    // A bubble shown over a row follows the step while the pointer rests: a run that goes on
    // or a new run changes what it says without the pointer moving.
    if (!m_hoveredInstanceID || !m_services.tooltip) {
        return;
    }
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].instanceID == m_hoveredInstanceID) {
            m_services.tooltip(*this,
                               tooltipConfiguration(int(i), appPaletteOf(RuleFlowStyles::viewOf(*this))));
            return;
        }
    }
}

void RuleFlowBlockPreviewRows::setClipArea(const QPainterPath& area) { m_clipArea = area; }

RuleExecutionInspectionHoverTarget* RuleFlowBlockPreviewRows::hoverTarget(int row) const {
    return row >= 0 && row < int(m_targets.size()) ? m_targets[std::size_t(row)] : nullptr;
}

const RuleComponentPreviewLayout& RuleFlowBlockPreviewRows::previewLayout(int row) const {
    return m_drawings.at(std::size_t(row)).preview;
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
            m_services.tooltip(*this,
                               tooltipConfiguration(index, appPaletteOf(RuleFlowStyles::viewOf(*this))));
        }
    } else if (m_hoveredInstanceID && m_hoveredInstanceID == row.instanceID) {
        m_hoveredInstanceID.reset();
        if (m_gate->hoveredPreviewItemID == row.instanceID) {
            m_gate->hoveredPreviewItemID.reset();
        }
        if (m_services.tooltip) {
            m_services.tooltip(*this, std::nullopt);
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

void RuleFlowBlockPreviewRows::paintSentence(QPainter& painter, std::size_t index,
                                             const AppPalette& palette) const {
    using Kind = RuleComponentPreviewLayout::Item::Kind;
    const Drawing& drawing = m_drawings[index];
    const RuleComponentPreviewLayout& preview = drawing.preview;
    const qreal z = preview.zoom();
    const QList<RuleComponentPreviewLayout::Item>& items = preview.items();
    for (const RuleComponentPreviewLayout::Item& item : items) {
        if (item.kind == Kind::leadingHint) {
            paintHintSymbol(painter, item.rect, item.hintKind, z, palette);
        } else if (item.kind == Kind::tag) {
            const qreal radius = RuleComponentPreviewLayout::tagCornerRadius * z;
            QPainterPath capsule;
            capsule.addRoundedRect(item.rect, radius, radius);
            painter.fillPath(capsule, palette.inlineControl.background);
            for (const auto& [kind, rect] : item.hintRects) {
                paintHintSymbol(painter, rect.translated(item.rect.topLeft()), kind, z, palette);
            }
        }
    }
    for (const Drawing::Text& text : drawing.texts) {
        const bool isTag = text.tag >= 0;
        painter.setFont(isTag ? drawing.tagFont : drawing.textFont);
        painter.setPen(isTag ? items[text.tag].tag.foreground(palette) : palette.secondaryText);
        painter.drawStaticText(text.topLeft, text.text);
    }
}

void RuleFlowBlockPreviewRows::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    const AppPalette& palette = appPaletteOf(RuleFlowStyles::viewOf(*this));
    std::optional<AppPalette> greyed;
    const qreal inset = RuleFlowTextMetrics::previewRowInsets(m_node.kind == RuleNodeKind::condition, 1);
    const QTransform device = painter->deviceTransform();
    const qreal displayScale = std::hypot(device.m21(), device.m22());
    painter->setRenderHint(QPainter::Antialiasing);
    if (!m_clipArea.isEmpty()) {
        painter->setClipPath(m_clipArea, Qt::IntersectClip);
    }
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const RuleFlowPreviewRow& row = m_rows[i];
        painter->save();
        if (row.status) {
            const RuleExecutionItemStatusIcon icon{row.status, m_node.kind, 1};
            icon.paint(*painter,
                       QPointF(kStatusIconShift, row.firstLineCenter - icon.frameSize().height() / 2),
                       palette);
        }
        if (row.isGreyed) {
            if (!greyed) {
                greyed = greyedPalette(palette);
            }
            painter->setOpacity(ruleFlowGreyedOpacity);
        }
        const AppPalette& shown = row.isGreyed ? *greyed : palette;
        RuleFlowPreviewMarker{m_node.kind, row.isConfigured}.paint(*painter, inset, row.firstLineCenter,
                                                                   shown);
        if (m_drawings[i].preview.isTextPresentation()) {
            // A text row keeps its laid-out text; painting it only draws.
            m_drawings[i].preview.paint(*painter, row.textOrigin, shown);
        } else {
            painter->save();
            painter->translate(row.textOrigin);
            paintSentence(*painter, i, shown);
            painter->restore();
        }
        if (isInspecting() && row.instanceID && m_hoveredInstanceID == row.instanceID) {
            paintRuleInspectionUnderline(*painter, row.anchors, palette.inspectionUnderline, 0.5, 0.5,
                                         displayScale);
        }
        painter->restore();
    }
}

} // namespace mivo
