#include "ui/node_editor/rule_component_instance_list_item.h"

#include "model/catalog/rule_component_catalog.h"
#include "ui/component_picker/rule_node_editor_chrome.h"
#include "ui/component_views/rule_block_presentation.h"
#include "widgets/controls/automation_icon_button.h"
#include "widgets/controls/automation_incomplete_indicator.h"
#include "widgets/controls/automation_link_button.h"
#include "widgets/controls/instant_tooltip.h"
#include "widgets/environment/app_ui_text.h"
#include "widgets/environment/rule_flow_animation.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/theme/symbols.h"
#include "widgets/theme/system_font.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QVBoxLayout>
#include <algorithm>

namespace mivo {

namespace {

constexpr int kHorizontalPadding = 12;
constexpr int kVerticalPadding = 10;
constexpr int kHeaderHeight = 15;
constexpr int kHeaderSpacing = 10;
const QColor kTitleColor(150, 151, 151);

AppPalette paletteOf(const QWidget* widget) { return appPaletteOf(widget); }

/// Fades a hover-revealed control in or out with the shared curve; a hidden control ignores the
/// pointer.
void fade(QWidget* control, bool shown, bool animated) {
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(control->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(control);
        effect->setOpacity(shown ? 1 : 0);
        control->setGraphicsEffect(effect);
    }
    control->setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
    const qreal target = shown ? 1 : 0;
    auto* running = effect->findChild<QPropertyAnimation*>();
    delete running;
    if (!animated || qFuzzyCompare(effect->opacity() + 1, target + 1)) {
        effect->setOpacity(target);
        return;
    }
    auto* animation = new QPropertyAnimation(effect, "opacity", effect);
    animation->setDuration(int(ruleFlowEaseOutDuration.count()));
    animation->setEasingCurve(ruleFlowEaseOut());
    animation->setEndValue(target);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void setTextColor(QLabel* label, const QColor& color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

} // namespace

// --- Drag handle ---

RuleInstanceDragHandle::RuleInstanceDragHandle(QWidget* parent)
    : QWidget(parent) {
    setFixedSize(22, 22);
    setCursor(Qt::OpenHandCursor);
    setToolTip(appUIText(QStringLiteral("Drag to reorder")));
}

void RuleInstanceDragHandle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette palette = paletteOf(this);
    if (m_hovering) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(palette.label(), 0.07));
        painter.drawEllipse(QRectF(rect()));
    }
    paintSymbol(painter, QRectF(5, 5, 12, 12), u"arrow.up.arrow.down",
                m_hovering ? palette.label() : palette.secondaryText);
}

void RuleInstanceDragHandle::setHovering(bool hovering) {
    if (m_hovering == hovering) {
        return;
    }
    m_hovering = hovering;
    update();
    if (hoverChanged) {
        hoverChanged(hovering);
    }
}

void RuleInstanceDragHandle::enterEvent(QEnterEvent*) { setHovering(true); }

void RuleInstanceDragHandle::leaveEvent(QEvent*) { setHovering(false); }

void RuleInstanceDragHandle::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_pressPosition = event->position().toPoint();
    }
}

void RuleInstanceDragHandle::mouseMoveEvent(QMouseEvent* event) {
    if (!m_pressPosition || !(event->buttons() & Qt::LeftButton)) {
        return;
    }
    if ((event->position().toPoint() - *m_pressPosition).manhattanLength() <
        QApplication::startDragDistance()) {
        return;
    }
    m_pressPosition.reset();
    if (dragStarted) {
        dragStarted();
    }
}

void RuleInstanceDragHandle::mouseReleaseEvent(QMouseEvent*) { m_pressPosition.reset(); }

// --- Drag preview ---

qreal RuleNodeInstanceDragPreviewMetrics::frameWidth() const {
    return std::max(cardWidth, 2 * (278 - 1.5 * headerControlSize - headerControlSpacing));
}

qreal RuleNodeInstanceDragPreviewMetrics::cardOffset() const {
    return frameHeight / 2 - (headerHeight / 2 + verticalPadding);
}

namespace {

/// The preview's card: a rounded rectangle on the window background with a hairline border.
class DragPreviewCard final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppPalette palette = paletteOf(this);
        const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(withOpacity(palette.divider, 0.55), 1));
        painter.setBrush(withOpacity(palette.editorBackground, 0.96));
        painter.drawRoundedRect(card, 12, 12);
    }
};

/// The two symbols of the preview's header.
class DragPreviewSymbol final : public QWidget {
public:
    DragPreviewSymbol(QString name, qreal side, QWidget* parent)
        : QWidget(parent)
        , m_name(std::move(name)) {
        setFixedSize(int(side), int(side));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal inset = (width() - 12) / 2.0;
        paintSymbol(painter, QRectF(inset, inset, 12, 12), m_name, paletteOf(this).secondaryText);
    }

private:
    QString m_name;
};

} // namespace

RuleNodeInstanceDragPreview::RuleNodeInstanceDragPreview(RuleNodeKind nodeKind, QString title,
                                                         RuleComponentInstance instance,
                                                         const RuleNodeEditorServices& services,
                                                         Metrics metrics, QWidget* parent)
    : QWidget(parent)
    , m_metrics(metrics)
    , m_card(new DragPreviewCard(this)) {
    setFixedSize(int(metrics.frameWidth()), int(metrics.frameHeight));
    auto* layout = new QVBoxLayout(m_card);
    layout->setContentsMargins(12, int(metrics.verticalPadding), 12, int(metrics.verticalPadding));
    layout->setSpacing(int(metrics.headerContentSpacing));

    auto* header = new QWidget(m_card);
    header->setFixedHeight(int(metrics.headerHeight));
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->setSpacing(int(metrics.headerControlSpacing));
    auto* titleLabel = new QLabel(title, header);
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setFont(systemFont(12, QFont::DemiBold));
    setTextColor(titleLabel, kTitleColor);
    headerLayout->addWidget(titleLabel);
    headerLayout->addStretch(1);
    headerLayout->addSpacing(8 - int(metrics.headerControlSpacing));
    headerLayout->addWidget(
        new DragPreviewSymbol(QStringLiteral("arrow.up.arrow.down"), metrics.headerControlSize, header));
    headerLayout->addWidget(
        new DragPreviewSymbol(QStringLiteral("trash"), metrics.headerControlSize, header));
    layout->addWidget(header);

    // A constant copy: what the picture shows can never be written back.
    RuleInstanceEditorInputs inputs;
    inputs.nodeKind = nodeKind;
    inputs.instance = {[instance] { return instance; },
                       [](RuleComponentInstance) {
                       }};
    inputs.triggerPickerParameterID = {[] { return std::optional<QString>(); },
                                       [](std::optional<QString>) {
                                       }};
    layout->addWidget(services.makeInstanceEditor(std::move(inputs)));

    const int cardWidth = int(Metrics::cardWidth);
    const int cardHeight =
        std::min(layout->totalHeightForWidth(cardWidth) > 0 ? layout->totalHeightForWidth(cardWidth)
                                                            : layout->totalSizeHint().height(),
                 int(metrics.frameHeight - metrics.cardOffset()));
    m_card->setGeometry(0, int(metrics.cardOffset()), cardWidth, cardHeight);
}

// --- Row ---

RuleComponentInstanceListItem::RuleComponentInstanceListItem(
    QUuid instanceID, const RuleComponentInstanceListItemConfiguration& configuration,
    std::shared_ptr<const RuleNode> root, ValueBinding<RuleComponentInstance> instance,
    ValueBinding<std::optional<QString>> triggerPickerParameterID, const RuleNodeEditorServices& services,
    Callbacks callbacks, QWidget* parent)
    : QWidget(parent)
    , m_instanceID(instanceID)
    , m_instance(std::move(instance))
    , m_services(services)
    , m_callbacks(std::move(callbacks)) {
    setAcceptDrops(true);
    setAttribute(Qt::WA_Hover);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kHorizontalPadding, kVerticalPadding, kHorizontalPadding, kVerticalPadding);
    layout->setSpacing(kHeaderSpacing);

    auto* header = new QWidget(this);
    header->setFixedHeight(kHeaderHeight);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->setSpacing(5);
    m_title = new QLabel(header);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(systemFont(12, QFont::DemiBold));
    setTextColor(m_title, kTitleColor);
    headerLayout->addWidget(m_title);
    AutomationLinkButtonConfiguration change;
    change.title = QStringLiteral("Change");
    change.fontSize = 12.5;
    change.action = [this] {
        if (m_itemHovering && m_callbacks.select) {
            m_callbacks.select();
        }
    };
    m_change = new AutomationLinkButton(change, header);
    headerLayout->addWidget(m_change);
    headerLayout->addStretch(1);
    headerLayout->addSpacing(8);
    layout->addWidget(header);

    m_editorHost = new QWidget(this);
    auto* editorLayout = new QVBoxLayout(m_editorHost);
    editorLayout->setContentsMargins(0, 0, 0, 0);
    RuleInstanceEditorInputs inputs;
    inputs.ruleID = configuration.ruleID;
    inputs.nodeKind = configuration.nodeKind;
    inputs.variableScope = configuration.variableScope;
    inputs.instance = m_instance;
    inputs.triggerPickerParameterID = std::move(triggerPickerParameterID);
    m_editor = m_services.makeInstanceEditor(inputs);
    editorLayout->addWidget(m_editor);
    layout->addWidget(m_editorHost);

    m_controls = new QWidget(this);
    auto* controlsLayout = new QHBoxLayout(m_controls);
    controlsLayout->setContentsMargins(0, 0, 0, 0);
    controlsLayout->setSpacing(0);
    m_handle = new RuleInstanceDragHandle(m_controls);
    m_handle->dragStarted = [this] {
        if (m_callbacks.beginDrag) {
            m_callbacks.beginDrag();
        }
    };
    m_handle->hoverChanged = [this](bool) {
        updateHoverControls(true);
    };
    controlsLayout->addWidget(m_handle);
    m_delete =
        new AutomationIconButton(automationDeleteIconButton(false, QString(),
                                                            [this] {
                                                                if (m_itemHovering && m_callbacks.remove) {
                                                                    m_callbacks.remove();
                                                                }
                                                            }),
                                 m_controls);
    controlsLayout->addWidget(m_delete);

    m_marker =
        new AutomationIncompleteIndicator(AutomationIncompleteIndicatorConfiguration::wontRunMark(), this);
    m_marker->setFixedSize(16, 16);
    m_marker->hide();

    m_divider = new RuleNodeEditorSectionDivider(this);
    m_divider->hide();
    m_controls->raise();
    updateHoverControls(false);
    m_configuration.variableScope = configuration.variableScope;
    m_configured = true;
    configure(configuration, std::move(root));
}

QString RuleComponentInstanceListItem::instanceTitle(RuleNodeKind kind, int index) {
    return QStringLiteral("%1 #%2").arg(capitalizedNodeKindWord(kind)).arg(index + 1);
}

bool RuleComponentInstanceListItem::showsIncompleteMarker() const {
    return isIncomplete() && !m_instance.get().key.isUnselected();
}

ComponentEditorAnalyticsContext RuleComponentInstanceListItem::editorAnalyticsContext() const {
    const RuleComponentInstance instance = m_instance.get();
    ComponentEditorAnalyticsContext context;
    context.ruleID = m_configuration.ruleID;
    context.nodeID = m_configuration.nodeID;
    context.editorKind = m_configuration.nodeKind;
    context.componentInstanceID = instance.id;
    context.componentKey = instance.key;
    if (m_services.catalog) {
        context.componentTitle =
            ruleComponentDisplayTitle(instance, m_configuration.nodeKind, m_root.get(), *m_services.catalog);
    }
    context.componentCount = m_configuration.componentCount;
    context.tracker = m_services.tracker;
    return context;
}

void RuleComponentInstanceListItem::configure(const RuleComponentInstanceListItemConfiguration& configuration,
                                              std::shared_ptr<const RuleNode> root) {
    const bool scopeChanged = m_configured && !(configuration.variableScope == m_configuration.variableScope);
    m_configuration = configuration;
    m_root = std::move(root);
    m_configured = true;
    m_title->setText(instanceTitle(configuration.nodeKind, configuration.index));
    m_handle->setVisible(configuration.canReorder);
    m_delete->setVisible(configuration.canDelete);
    m_divider->setVisible(configuration.showsBottomDivider);

    if (m_services.catalog) {
        m_incompleteMessage = RuleDraftValidator::validateInstance(
            m_instance.get(), configuration.nodeKind, *m_services.catalog, m_root.get(),
            configuration.variableScope, m_services.unsatisfiedPermission);
    } else {
        m_incompleteMessage.reset();
    }
    m_marker->setVisible(showsIncompleteMarker());
    if (showsIncompleteMarker() && m_services.clock) {
        InstantTooltipConfiguration tooltip;
        tooltip.content.text = *m_incompleteMessage;
        tooltip.placement = InstantTooltipPlacement::Top;
        if (!m_markerTooltip) {
            m_markerTooltip = new InstantTooltipAnchor(*m_marker, *m_services.clock, tooltip);
        } else {
            m_markerTooltip->setConfiguration(tooltip);
        }
    }
    applyEnvironment();
    if (scopeChanged) {
        m_editor->setVariableScope(configuration.variableScope);
    }
    m_editor->instanceChanged();
    placeOverlays();
}

void RuleComponentInstanceListItem::applyEnvironment() {
    UiEnvironment environment = UiEnvironment::of(this)
                                    .with<ComponentEditorAnalyticsContextKey>(editorAnalyticsContext())
                                    .with<RuleBlockIncompleteStateKey>(isIncomplete());
    UiEnvironment::set(*m_editorHost, environment);
}

RuleNodeInstanceDragPreview* RuleComponentInstanceListItem::makeDragPreview() const {
    return new RuleNodeInstanceDragPreview(m_configuration.nodeKind,
                                           instanceTitle(m_configuration.nodeKind, m_configuration.index),
                                           m_instance.get(), m_services);
}

void RuleComponentInstanceListItem::setItemHovering(bool hovering) {
    if (m_itemHovering == hovering) {
        return;
    }
    m_itemHovering = hovering;
    updateHoverControls(true);
}

void RuleComponentInstanceListItem::updateHoverControls(bool animated) {
    fade(m_change, m_itemHovering, animated);
    fade(m_delete, m_itemHovering, animated);
    fade(m_handle, m_itemHovering || m_handle->isHovering(), animated);
}

void RuleComponentInstanceListItem::placeOverlays() {
    const QSize controls = m_controls->sizeHint();
    const int headerCentre = kVerticalPadding + kHeaderHeight / 2;
    m_controls->setGeometry(width() - kHorizontalPadding - controls.width(),
                            headerCentre - controls.height() / 2, controls.width(), controls.height());
    const QRect editor = m_editorHost->geometry();
    m_marker->move(editor.right() + 1 - 8 - m_marker->width(), editor.top() + 10);
    m_marker->raise();
    m_divider->setGeometry(0, height() - 1, width(), 1);
    m_controls->raise();
}

bool RuleComponentInstanceListItem::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
        if (m_callbacks.dropEvent) {
            m_callbacks.dropEvent(event);
            return true;
        }
        break;
    case QEvent::LayoutRequest:
        placeOverlays();
        break;
    default:
        if (event->type() == UiEnvironment::changeEventType()) {
            applyEnvironment();
        }
        break;
    }
    return QWidget::event(event);
}

void RuleComponentInstanceListItem::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeOverlays();
}

void RuleComponentInstanceListItem::enterEvent(QEnterEvent*) { setItemHovering(true); }

void RuleComponentInstanceListItem::leaveEvent(QEvent*) { setItemHovering(false); }

} // namespace mivo
