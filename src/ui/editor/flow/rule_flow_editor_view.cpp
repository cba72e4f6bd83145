#include "ui/editor/flow/rule_flow_editor_view.h"

#include "engine/status/rule_execution_status_store.h"
#include "platform/settings.h"
#include "ui/canvas/rule_flow_canvas_tip.h"
#include "ui/canvas/rule_flow_node_measurement_cache.h"
#include "ui/canvas/rule_flow_zoom_scroll_view.h"
#include "ui/editor/flow/rule_execution_inspection_views.h"
#include "ui/editor/flow/rule_flow_rule_status_toast.h"
#include "widgets/controls/automation_link_button.h"
#include "widgets/controls/slide_fade_transition.h"
#include "widgets/environment/app_ui_text.h"
#include "widgets/environment/rule_flow_animation.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/theme/system_font.h"

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace mivo {

RuleFlowEditorView::RuleFlowEditorView(Services services, Inputs inputs, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_inputs(std::move(inputs)) {
    m_controller = new RuleFlowEditorController(
        RuleFlowEditorController::Inputs{m_inputs.rule, m_inputs.selectedNodeID, m_inputs.setSelectedNodeID,
                                         m_inputs.isInspectorPresented,
                                         [this] {
                                             return m_canvas ? m_canvas->contentWidth() : 0;
                                         }},
        m_services.analytics, this);
    RuleFlowViewportState& viewport = m_controller->viewport();
    m_canvas = new RuleFlowEditorCanvas(RuleFlowCanvas::Services{&m_services.analytics, m_services.logWindow,
                                                                 m_services.measurements, &m_services.clock},
                                        viewport, m_services.clock, this);
    m_canvas->selectNode = [this](const QUuid& nodeID) {
        m_controller->handleNodeClick(nodeID, width());
    };
    m_canvas->writeRule = [this](const AutomationRule& rule) {
        m_inputs.setRule(rule);
    };
    m_canvas->deselect = [this] {
        m_inputs.setSelectedNodeID(std::nullopt);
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

    m_helpTip = new RuleFlowCanvasTip(m_services.settings, {}, this);
    connect(&viewport, &RuleFlowViewportState::isResetAvailableChanged, this,
            &RuleFlowEditorView::updateHelpTip);

    // Sized to what it shows, so the canvas keeps every press outside it.
    m_topLeadingOverlay = new QWidget(this);
    m_topLeadingOverlay->setObjectName(QStringLiteral("top-leading-overlay"));
    auto* overlayColumn = new QVBoxLayout(m_topLeadingOverlay);
    overlayColumn->setContentsMargins(0, 0, 0, 0);
    overlayColumn->setSpacing(8);
    overlayColumn->setSizeConstraint(QLayout::SetFixedSize);
    m_inspectEntry = new RuleExecutionInspectEntry(
        [this] {
            if (m_services.statusStore) {
                enterRuleInspectMode(m_ruleID, *m_services.statusStore, m_services.analytics);
            }
        },
        m_topLeadingOverlay);
    m_inspectionBar = new RuleExecutionInspectionStatus(
        RuleExecutionInspectionStatus::Actions{[this] {
                                                   if (m_services.statusStore && m_inspectionStatus) {
                                                       exitRuleInspectMode(m_ruleID, *m_inspectionStatus,
                                                                           *m_services.statusStore,
                                                                           m_services.analytics);
                                                   }
                                               },
                                               [this] {
                                                   if (m_inspectionStatus) {
                                                       stopInspectedExecution(m_ruleID, *m_inspectionStatus,
                                                                              m_services.analytics,
                                                                              m_inputs.cancelExecution);
                                                   }
                                               }},
        m_topLeadingOverlay);
    m_ruleStatus = new RuleFlowRuleStatus(
        RuleFlowRuleStatus::Inputs{m_inputs.rule, m_inputs.validationResult, m_inputs.selectValidationIssue,
                                   m_inputs.setRule,
                                   [this]() -> std::optional<RuleTriggerArmingFailure> {
                                       if (!m_services.statusStore) {
                                           return std::nullopt;
                                       }
                                       return m_services.statusStore->triggerFailure(m_inputs.rule().id);
                                   },
                                   m_services.statusStore != nullptr},
        m_services.clock, m_services.analytics, this);
    m_ruleStatusToast = new RuleFlowRuleStatusToast(m_services.clock, m_topLeadingOverlay);
    m_ruleStatusToast->hide();
    connect(m_ruleStatus, &RuleFlowRuleStatus::toastChanged, this,
            &RuleFlowEditorView::refreshRuleStatusToast);
    overlayColumn->addWidget(m_ruleStatusToast, 0, Qt::AlignLeft);
    overlayColumn->addWidget(m_inspectEntry, 0, Qt::AlignLeft);
    overlayColumn->addWidget(m_inspectionBar, 0, Qt::AlignLeft);
    m_inspectEntry->hide();
    m_inspectionBar->hide();
    const auto transition = [this](QWidget& widget) {
        return new SlideFadeTransition(widget, m_services.clock, ruleFlowEaseOut(), ruleFlowEaseOutDuration);
    };
    m_inspectEntryTransition = transition(*m_inspectEntry);
    m_inspectionBarTransition = transition(*m_inspectionBar);
    m_ruleStatusToastTransition = transition(*m_ruleStatusToast);
    if (m_services.statusStore) {
        connect(m_services.statusStore, &RuleExecutionStatusStore::changed, this,
                [this](RuleExecutionStatusStore::Field field) {
                    if (field == RuleExecutionStatusStore::Field::triggerFailures) {
                        if (m_hasAppeared) {
                            m_ruleStatus->handleTriggerFailureUpdate();
                        }
                    } else if (field != RuleExecutionStatusStore::Field::hoveredRuleID &&
                               field != RuleExecutionStatusStore::Field::liveEntries) {
                        // While the rule is not inspected, before or after, runs change nothing
                        // here: the entry to inspect follows the rule, not its runs.
                        const auto& inspection = m_services.statusStore->inspection();
                        if (m_inspectionStatus || field == RuleExecutionStatusStore::Field::inspection ||
                            (inspection && inspection->ruleID == m_ruleID)) {
                            refreshInspection();
                        }
                    }
                });
        connect(m_services.statusStore, &RuleExecutionStatusStore::triggersArmed, this, [this] {
            if (m_hasAppeared) {
                m_ruleStatus->handleTriggersArmed();
            }
        });
    }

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

RuleFlowEditorView::~RuleFlowEditorView() {
    // The canvas holds on to the controller's viewport state: it goes first.
    delete std::exchange(m_canvas, nullptr);
}

RuleValueDisplayContext RuleFlowEditorView::displayContext() const {
    const AutomationRule rule = m_inputs.rule();
    RuleValueDisplayContext context;
    context.currentRuleID = rule.id;
    const UuidHash<QString> titles = m_inputs.ruleTitles ? m_inputs.ruleTitles() : UuidHash<QString>{};
    if (titles.isEmpty()) {
        return context;
    }
    // The cards read the titles of the rules that the rule's values name, and whether there are
    // titles at all: the canvas holds those, so that renaming any rule neither copies nor
    // compares every rule's title. The entry under the null identifier, which no value names,
    // keeps the titles from reading as none when no named rule has one.
    for (const QUuid& id : RuleFlowNodeMeasurementCache::referencedRuleIDs(rule.ruleData)) {
        if (const auto title = titles.constFind(id); title != titles.constEnd()) {
            context.ruleTitlesByID.insert(id, *title);
        }
    }
    if (context.ruleTitlesByID.isEmpty()) {
        context.ruleTitlesByID.insert(QUuid(), QString());
    }
    return context;
}

void RuleFlowEditorView::refresh() {
    if (!m_canvas) {
        return;
    }
    const AutomationRule rule = m_inputs.rule();
    if (rule.id != m_ruleID) {
        m_ruleID = rule.id;
        m_root = rule.ruleData;
        m_controller->handleRuleChange();
        m_ruleStatus->handleRuleChange();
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
    updateHelpTip();
    pushCanvasInputs();
    if (m_hasAppeared) {
        m_ruleStatus->handleValidationUpdate();
    }
    refreshInspection();
}

void RuleFlowEditorView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    placeOverlays();
    if (!event->spontaneous()) {
        m_hasAppeared = true;
        m_ruleStatus->handleAppear();
    }
}

void RuleFlowEditorView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous()) {
        m_ruleStatus->handleDisappear();
    }
}

void RuleFlowEditorView::refreshRuleStatusToast() {
    const auto& toast = m_ruleStatus->toast();
    m_ruleStatusToastTransition->setPresented(toast.has_value());
    if (toast) {
        RuleFlowRuleStatusToast::Actions actions;
        if (toast->nodeID) {
            actions.select = [this, nodeID = *toast->nodeID] {
                m_ruleStatus->selectValidationIssueFromToast(nodeID);
            };
        }
        if (toast->style == RuleFlowRuleStatusToastStyle::complete) {
            actions.onClose = [this] {
                m_ruleStatus->clearRuleStatusToast();
            };
        }
        m_ruleStatusToast->setToast(*toast, std::move(actions));
    }
    m_topLeadingOverlay->layout()->activate();
    m_topLeadingOverlay->adjustSize();
    placeOverlays();
}

void RuleFlowEditorView::refreshInspection() {
    if (!m_services.statusStore) {
        return;
    }
    const AutomationRule rule = m_inputs.rule();
    const bool isValid = m_inputs.validationResult().isValid();
    m_inspectionStatus = ruleFlowInspectionStatus(rule.id, rule.isEnabled, isValid, *m_services.statusStore);
    m_inspectEntryTransition->setPresented(!m_inspectionStatus && isValid);
    m_inspectionBarTransition->setPresented(m_inspectionStatus.has_value());
    if (m_inspectionStatus) {
        m_inspectionBar->setStatus(*m_inspectionStatus);
    }
    m_topLeadingOverlay->adjustSize();
    placeOverlays();
}

void RuleFlowEditorView::updateHelpTip() {
    RuleFlowCanvasTip::Configuration configuration;
    configuration.showsReset = m_controller->viewport().isResetAvailable();
    configuration.hidesHelpTip = m_inputs.selectedNodeID().has_value();
    configuration.reset = [this] {
        m_controller->resetViewport();
    };
    configuration.dismissHelpTip = [this] {
        m_controller->trackHelpTipDismissed();
    };
    configuration.tipOpacity = 0.6;
    configuration.tipText =
        appUIText(QStringLiteral("Click a node to edit · Ctrl+scroll to zoom · Drag to move"));
    m_helpTip->setConfiguration(std::move(configuration));
    placeOverlays();
}

void RuleFlowEditorView::pushCanvasInputs() {
    if (!m_canvas) {
        return;
    }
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
    if (!m_canvas) {
        return;
    }
    placeOverlays();
}

int RuleFlowEditorView::tipBandHeight() const {
    const int tip = m_helpTip->sizeHint().height();
    return tip > 0 ? tip + 2 * tipBottomPadding : 0;
}

namespace {

/// Whether `below` and then `above` are the last two widgets among their parent's children.
bool areTopmost(const QWidget& below, const QWidget& above) {
    const QObjectList& siblings = above.parentWidget()->children();
    const QWidget* expected[] = {&above, &below};
    std::size_t matched = 0;
    for (auto child = siblings.rbegin(); child != siblings.rend() && matched < 2; ++child) {
        if (!(*child)->isWidgetType()) {
            continue;
        }
        if (*child != expected[matched]) {
            return false;
        }
        ++matched;
    }
    return matched == 2;
}

} // namespace

void RuleFlowEditorView::placeOverlays() {
    // The help line keeps the top-leading overlay's margin from the leading edge; a view not
    // shown yet has no width of its own to cut the hint to.
    m_helpTip->setAvailableWidth(isVisible() ? std::max(0, width() - qRound(m_tipInset) - overlayLeading)
                                             : QWIDGETSIZE_MAX);
    const QSize tip = m_helpTip->sizeHint();
    // The canvas ends above the help line, so no card or control ever passes under it; the band
    // shows the pane's canvas colour.
    if (m_canvas) {
        m_canvas->setGeometry(0, 0, width(), std::max(0, height() - tipBandHeight()));
    }
    m_helpTip->setGeometry(width() - qRound(m_tipInset) - tip.width(),
                           height() - tipBottomPadding - tip.height(), tip.width(), tip.height());
    m_topLeadingOverlay->move(overlayLeading, overlayTop);
    // The help line, then the overlay, above everything else. Raising repaints a widget even
    // where it already is, and this runs at every step of every run: only raise when needed.
    if (!areTopmost(*m_helpTip, *m_topLeadingOverlay)) {
        m_helpTip->raise();
        m_topLeadingOverlay->raise();
    }
}

bool RuleFlowEditorView::isBackground() const {
    // A card or control that took the press grabs the mouse; a press that no item took fell on
    // the empty canvas.
    const QGraphicsScene* scene = m_canvas->scrollView().scene();
    return !scene || !scene->mouseGrabberItem();
}

bool RuleFlowEditorView::eventFilter(QObject* watched, QEvent* event) {
    if (!m_canvas || watched != m_canvas->scrollView().viewport()) {
        return QWidget::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* press = static_cast<QMouseEvent*>(event);
        emit canvasPressed();
        if (press->button() == Qt::LeftButton) {
            m_backgroundPress = press->position();
            m_isDraggingBackground = false;
        }
        break;
    }
    case QEvent::MouseMove: {
        auto* move = static_cast<QMouseEvent*>(event);
        if (m_backgroundPress && !m_isDraggingBackground && !isBackground()) {
            m_backgroundPress.reset();
        }
        if (m_backgroundPress && (move->buttons() & Qt::LeftButton)) {
            const QPointF moved = move->position() - *m_backgroundPress;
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
        if (m_backgroundPress && !m_isDraggingBackground && !isBackground()) {
            m_backgroundPress.reset();
        }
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
