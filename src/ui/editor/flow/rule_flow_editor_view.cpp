#include "ui/editor/flow/rule_flow_editor_view.h"

#include "platform/settings.h"
#include "ui/canvas/rule_flow_zoom_scroll_view.h"
#include "widgets/controls/automation_link_button.h"
#include "widgets/environment/app_ui_text.h"
#include "widgets/environment/rule_flow_animation.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/theme/system_font.h"

#include <QGraphicsItem>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

namespace mivo {

RuleFlowCanvasHelpLine::RuleFlowCanvasHelpLine(Settings& settings, std::function<void()> reset,
                                               std::function<void()> dismissed, QWidget* parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_dismissed(std::move(dismissed)) {
    m_hint = new QLabel(
        appUIText(QStringLiteral("Click a node to edit · Pinch or Ctrl-scroll to zoom · Drag to move")),
        this);
    m_hint->setTextFormat(Qt::PlainText);
    m_hint->setFont(systemFont(12));
    AutomationLinkButtonConfiguration dismiss;
    dismiss.title = appUIText(QStringLiteral("Got it"));
    dismiss.action = [this] {
        m_settings.setValue(dismissedKey, true);
        update();
        if (m_dismissed) {
            m_dismissed();
        }
    };
    m_dismiss = new AutomationLinkButton(dismiss, this);
    AutomationLinkButtonConfiguration resetLink;
    resetLink.title = appUIText(QStringLiteral("Reset"));
    resetLink.action = std::move(reset);
    m_reset = new AutomationLinkButton(resetLink, this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(m_hint);
    row->addWidget(m_dismiss);
    row->addWidget(m_reset);
    update();
}

void RuleFlowCanvasHelpLine::setShowsReset(bool shows) {
    m_showsReset = shows;
    update();
}

void RuleFlowCanvasHelpLine::setHidesHelpTip(bool hides) {
    m_hidesHelpTip = hides;
    update();
}

bool RuleFlowCanvasHelpLine::showsHint() const { return !m_hint->isHidden(); }

void RuleFlowCanvasHelpLine::update() {
    const bool hint = !m_hidesHelpTip && !m_settings.boolValue(dismissedKey, false);
    m_hint->setVisible(hint);
    m_dismiss->setVisible(hint);
    m_reset->setVisible(m_showsReset);
    QPalette colors = m_hint->palette();
    QColor text = UiEnvironment::of(this).palette().secondaryText;
    text.setAlphaF(text.alphaF() * 0.6);
    colors.setColor(QPalette::WindowText, text);
    m_hint->setPalette(colors);
    adjustSize();
    QWidget::update();
}

RuleFlowEditorView::RuleFlowEditorView(Services services, Inputs inputs, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_inputs(std::move(inputs)) {
    m_controller = new RuleFlowEditorController(
        RuleFlowEditorController::Inputs{m_inputs.rule, m_inputs.selectedNodeID, m_inputs.setSelectedNodeID,
                                         m_inputs.isInspectorPresented,
                                         [this] {
                                             return m_canvas->contentWidth();
                                         }},
        m_services.analytics, this);
    RuleFlowViewportState& viewport = m_controller->viewport();
    m_canvas = m_services.makeCanvas ? m_services.makeCanvas(viewport, m_services.clock, this)
                                     : new RuleFlowPlainCanvas(viewport, m_services.clock, this);
    m_canvas->selectNode = [this](const QUuid& nodeID) {
        m_controller->handleNodeClick(nodeID, width());
    };
    RuleFlowZoomScrollView& view = m_canvas->scrollView();
    view.viewport()->installEventFilter(this);
    view.viewport()->setMouseTracking(true);
    view.setOnPanInteractionEnded([this](const QString& method) { m_controller->trackPan(method); });
    view.setOnZoomInteractionEnded(
        [this](qreal from, qreal to, const QString& method) { m_controller->trackZoom(from, to, method); });
    connect(m_controller, &RuleFlowEditorController::cursorShapeChanged, this,
            [this] { m_canvas->scrollView().viewport()->setCursor(m_controller->cursorShape()); });
    connect(m_controller, &RuleFlowEditorController::retainsInspectorScrollSpaceChanged, this,
            &RuleFlowEditorView::pushCanvasInputs);

    m_helpLine = new RuleFlowCanvasHelpLine(
        m_services.settings, [this] { m_controller->resetViewport(); },
        [this] { m_controller->trackHelpTipDismissed(); }, this);
    connect(&viewport, &RuleFlowViewportState::isResetAvailableChanged, this,
            [this] { m_helpLine->setShowsReset(m_controller->viewport().isResetAvailable()); });

    m_topLeadingOverlay = new QWidget(this);
    m_topLeadingOverlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_topLeadingOverlay->resize(0, 0);

    m_tipAnimation.setDuration(int(ruleFlowEaseOutDuration.count()));
    m_tipAnimation.setEasingCurve(ruleFlowEaseOut());
    connect(&m_tipAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_tipInset = value.toReal();
        placeOverlays();
    });

    const AutomationRule rule = m_inputs.rule();
    m_ruleID = rule.id;
    m_root = rule.ruleData;
    m_wasInspectorPresented = m_inputs.isInspectorPresented();
    m_tipInset = m_wasInspectorPresented ? inspectorWidth + tipTrailingPadding : tipTrailingPadding;
    refresh();
}

RuleFlowEditorView::~RuleFlowEditorView() = default;

RuleValueDisplayContext RuleFlowEditorView::displayContext() const {
    RuleValueDisplayContext context;
    context.ruleTitlesByID = m_inputs.ruleTitles ? m_inputs.ruleTitles() : QHash<QUuid, QString>{};
    context.currentRuleID = m_inputs.rule().id;
    return context;
}

void RuleFlowEditorView::refresh() {
    const AutomationRule rule = m_inputs.rule();
    if (rule.id != m_ruleID) {
        m_ruleID = rule.id;
        m_root = rule.ruleData;
        m_controller->handleRuleChange();
    } else if (!(rule.ruleData == m_root)) {
        m_root = rule.ruleData;
        m_controller->handleRuleStructureChange();
    }
    const bool presented = m_inputs.isInspectorPresented();
    if (presented != m_wasInspectorPresented) {
        const bool was = m_wasInspectorPresented;
        m_wasInspectorPresented = presented;
        m_controller->handleInspectorPresentationChange(was, presented);
        m_tipAnimation.stop();
        m_tipAnimation.setStartValue(m_tipInset);
        m_tipAnimation.setEndValue(presented ? inspectorWidth + tipTrailingPadding
                                             : qreal(tipTrailingPadding));
        m_tipAnimation.start();
    }
    m_helpLine->setHidesHelpTip(m_inputs.selectedNodeID().has_value());
    m_helpLine->setShowsReset(m_controller->viewport().isResetAvailable());
    pushCanvasInputs();
}

void RuleFlowEditorView::pushCanvasInputs() {
    RuleFlowEditorCanvas::Inputs canvasInputs;
    canvasInputs.rule = m_inputs.rule();
    canvasInputs.selectedNodeID = m_inputs.selectedNodeID();
    canvasInputs.validationResult = m_inputs.validationResult();
    canvasInputs.displayContext = displayContext();
    canvasInputs.reservesInspectorScrollSpace = m_controller->reservesInspectorScrollSpace();
    canvasInputs.inspectorWidth = inspectorWidth;
    m_canvas->setInputs(canvasInputs);
    placeOverlays();
}

void RuleFlowEditorView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_canvas->setGeometry(rect());
    placeOverlays();
}

void RuleFlowEditorView::placeOverlays() {
    m_helpLine->adjustSize();
    const QSize tip = m_helpLine->sizeHint();
    m_helpLine->setGeometry(width() - qRound(m_tipInset) - tip.width(),
                            height() - tipBottomPadding - tip.height(), tip.width(), tip.height());
    m_helpLine->raise();
    m_topLeadingOverlay->move(overlayLeading, overlayTop);
    m_topLeadingOverlay->raise();
}

bool RuleFlowEditorView::isBackground(QPointF viewportPosition) const {
    const auto items = m_canvas->scrollView().items(viewportPosition.toPoint());
    for (const QGraphicsItem* item : items) {
        if (item->acceptedMouseButtons() & Qt::LeftButton) {
            return false;
        }
    }
    return true;
}

bool RuleFlowEditorView::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_canvas->scrollView().viewport()) {
        return QWidget::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* press = static_cast<QMouseEvent*>(event);
        emit canvasPressed();
        if (press->button() == Qt::LeftButton && isBackground(press->position())) {
            m_backgroundPress = press->globalPosition();
            m_isDraggingBackground = false;
        }
        break;
    }
    case QEvent::MouseMove: {
        auto* move = static_cast<QMouseEvent*>(event);
        if (m_backgroundPress && (move->buttons() & Qt::LeftButton)) {
            const QPointF moved = move->globalPosition() - *m_backgroundPress;
            // The drag begins once the pointer has moved a point.
            if (m_isDraggingBackground || std::abs(moved.x()) >= 1 || std::abs(moved.y()) >= 1) {
                m_isDraggingBackground = true;
                m_controller->handleCanvasDragChanged(QSizeF(moved.x(), moved.y()));
                return true;
            }
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto* release = static_cast<QMouseEvent*>(event);
        if (release->button() == Qt::LeftButton && m_backgroundPress) {
            const bool dragged = m_isDraggingBackground;
            m_backgroundPress.reset();
            m_isDraggingBackground = false;
            if (dragged) {
                m_controller->handleCanvasDragEnded();
                return true;
            }
            m_controller->closeComponentEditor(QStringLiteral("canvas_click"));
        }
        break;
    }
    case QEvent::Enter:
        m_controller->handleCanvasHover(true);
        break;
    case QEvent::Leave:
        m_controller->handleCanvasHover(false);
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace mivo
