#include "ui/node_editor/rule_component_instance_list.h"

#include "ui/component_picker/rule_condition_match_mode_switch.h"
#include "ui/component_picker/rule_node_editor_chrome.h"
#include "widgets/controls/automation_buttons.h"
#include "widgets/controls/automation_link_button.h"
#include "widgets/controls/thin_scroller.h"
#include "widgets/environment/rule_flow_animation.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/theme/system_font.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QtMath>

namespace mivo {

namespace {

const QString kBottomAnchorID = QStringLiteral("rule-component-instance-list-bottom");
/// The tip line's height where one line of the tip fits it.
constexpr int kTipLineHeight = 14;
constexpr int kTipMaximumLines = 2;

/// `text` broken into lines of `width` at word boundaries, at most `maximumLines`; a longer
/// text is cut short at the end of the last line.
QStringList tipLines(const QString& text, const QFont& font, int width, int maximumLines) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (lines.size() == maximumLines - 1) {
            const QString rest = text.mid(line.textStart());
            lines.append(QFontMetrics(font).elidedText(rest, Qt::ElideRight, width));
            break;
        }
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

/// The height a row takes once open at `width`, where its sentence wraps.
int openRowHeight(const QWidget& row, int width) {
    const int height = row.hasHeightForWidth() && width > 0 ? row.heightForWidth(width) : -1;
    return std::max(1, height > 0 ? height : row.sizeHint().height());
}

/// Runs `property` of `target` to `end` with the shared curve, then `done`. Rows animate their
/// size rather than their opacity: a graphics effect around the row would nest with the effects
/// of its hover-revealed controls, which Qt cannot paint.
void animate(QObject* target, const QByteArray& property, const QVariant& start, const QVariant& end,
             std::function<void()> done) {
    auto* animation = new QPropertyAnimation(target, property, target);
    animation->setDuration(int(ruleFlowEaseOutDuration.count()));
    animation->setEasingCurve(ruleFlowEaseOut());
    animation->setStartValue(start);
    animation->setEndValue(end);
    QObject::connect(animation, &QAbstractAnimation::finished, target, std::move(done));
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace

RuleComponentInstanceList::RuleComponentInstanceList(
    QUuid ruleID, RuleNodeBinding item, RuleVariableScope variableScope,
    ValueBinding<std::optional<QString>> triggerPickerParameterID, const RuleNodeEditorServices& services,
    QWidget* parent)
    : QWidget(parent)
    , m_item(std::move(item))
    , m_services(services)
    , m_triggerPickerParameterID(std::move(triggerPickerParameterID))
    , m_model(ruleID,
              RuleNodeBinding{[this] { return m_item.get(); },
                              [this](RuleNode node) {
                                  writeNode(std::move(node));
                              }},
              *services.catalog, services.tracker)
    , m_dragExecutor([](QDrag& drag) { drag.exec(Qt::MoveAction); }) {
    m_model.setVariableScope(std::move(variableScope));
    m_model.endTextEditing = [this] {
        endTextEditing();
    };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    m_header = new QWidget(this);
    m_headerLayout = new QVBoxLayout(m_header);
    m_headerLayout->setContentsMargins(12, 0, 12, 0);
    m_headerLayout->setSpacing(10);
    m_tipFrame = new QWidget(m_header);
    m_tipFrame->setFixedHeight(kTipLineHeight);
    auto* tipLayout = new QHBoxLayout(m_tipFrame);
    tipLayout->setContentsMargins(0, 0, 0, 0);
    m_tipLabel = new QLabel(m_tipFrame);
    m_tipLabel->setTextFormat(Qt::PlainText);
    m_tipLabel->setFont(systemFont(12.5, QFont::Medium));
    // As wide as the frame; the lines are broken to that width (see updateTip).
    m_tipLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_tipLabel->installEventFilter(this);
    tipLayout->addWidget(m_tipLabel, 1);
    m_headerLayout->addWidget(m_tipFrame);
    layout->addWidget(m_header);

    // The thin knob overlays the rows' trailing padding, so a long list keeps the rows' full width
    // (a scroll bar beside them would take its width from the controls).
    m_scrollArea = new ThinVerticalScrollArea(this);
    m_content = new QWidget();
    // As wide as the drawer, never wider: the rows' sentences wrap to that width, and a control
    // that still does not fit is cut short inside its own row.
    m_content->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_content->setAutoFillBackground(false);
    m_content->setAcceptDrops(true);
    m_content->installEventFilter(this);
    m_rowsLayout = new QVBoxLayout(m_content);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    m_bottomAnchor = new QWidget(m_content);
    m_bottomAnchor->setObjectName(kBottomAnchorID);
    m_bottomAnchor->setFixedHeight(18);
    m_rowsLayout->addWidget(m_bottomAnchor);
    m_rowsLayout->addStretch(1);
    m_scrollArea->setWidget(m_content);
    m_content->setAutoFillBackground(false); // setWidget turned it on; the drawer's backdrop shows through
    // After an add, the list keeps its end in view while the new row still grows (its sentence
    // wrapping, a permission note coming with its validation), until the user scrolls.
    QScrollBar* bar = m_scrollArea->verticalScrollBar();
    connect(bar, &QScrollBar::rangeChanged, this, [this] {
        if (m_followsEnd) {
            followEnd();
        }
    });
    connect(bar, &QScrollBar::valueChanged, this, [this](int value) {
        const bool scrolling = m_scrollAnimation && m_scrollAnimation->state() == QAbstractAnimation::Running;
        if (m_followsEnd && !scrolling && value != m_followedValue) {
            m_followsEnd = false;
        }
    });
    layout->addWidget(m_scrollArea, 1);

    m_topDivider = new RuleNodeEditorSectionDivider(this);

    m_emptyState = new QWidget(this);
    auto* emptyLayout = new QVBoxLayout(m_emptyState);
    emptyLayout->setContentsMargins(14, 0, 14, 0);
    emptyLayout->setSpacing(5);
    m_emptyMessage = new QLabel(m_emptyState);
    m_emptyMessage->setTextFormat(Qt::PlainText);
    m_emptyMessage->setAlignment(Qt::AlignCenter);
    m_emptyMessage->setWordWrap(true);
    m_emptyMessage->setFont(systemFont(13.5, QFont::Medium));
    emptyLayout->addWidget(m_emptyMessage);
    m_emptyState->hide();

    refresh();
}

RuleComponentInstanceList::~RuleComponentInstanceList() = default;

QString RuleComponentInstanceList::dragMimeType() {
    return QStringLiteral("application/x-mivo-rule-component-instance");
}

void RuleComponentInstanceList::writeNode(RuleNode node) {
    m_item.set(std::move(node));
    refresh();
}

void RuleComponentInstanceList::setVariableScope(RuleVariableScope scope) {
    m_model.setVariableScope(std::move(scope));
    refresh();
}

void RuleComponentInstanceList::setDragExecutor(DragExecutor executor) {
    m_dragExecutor = std::move(executor);
}

QList<RuleComponentInstanceListItem*> RuleComponentInstanceList::rows() const {
    QList<RuleComponentInstanceListItem*> ordered;
    for (const QUuid& id : m_order) {
        ordered.append(m_rows.value(id));
    }
    return ordered;
}

RuleComponentInstanceListItem* RuleComponentInstanceList::row(const QUuid& instanceID) const {
    return m_rows.value(instanceID);
}

void RuleComponentInstanceList::rebuildHeader(RuleNodeKind kind) {
    delete m_headerRow;
    const RuleComponentInstanceListTexts texts = RuleComponentInstanceListTexts::of(kind);
    m_addButtonTitle = texts.addButtonTitle;
    m_headerRow = new QWidget(m_header);
    auto* row = new QHBoxLayout(m_headerRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addStretch(1);
    m_clearSpacer = new QWidget(m_headerRow);
    m_clearSpacer->setFixedSize(32, 18);
    row->addWidget(m_clearSpacer);
    m_addButton = makeRuleNodeEditorPrimaryButton(
        texts.addButtonTitle, QStringLiteral("plus"), [this] { m_model.openPickerToAdd(); }, 176, false,
        m_headerRow);
    row->addWidget(m_addButton);
    AutomationLinkButtonConfiguration clear;
    clear.title = QStringLiteral("Clear");
    clear.fontSize = 12.5;
    clear.alignment = Qt::AlignCenter;
    clear.action = [this] {
        m_model.clearInstances();
    };
    m_clearLink = new AutomationLinkButton(clear, m_headerRow);
    m_clearLink->setFixedSize(32, 18);
    row->addWidget(m_clearLink);
    row->addStretch(1);
    m_headerLayout->insertWidget(0, m_headerRow);

    delete m_matchModeTip;
    m_matchModeTip = nullptr;
    if (kind == RuleNodeKind::condition) {
        m_matchModeTip = new RuleConditionMatchModeTipText(m_model.node().conditionMatchMode, m_tipFrame);
        m_tipFrame->layout()->addWidget(m_matchModeTip);
        m_matchModeTip->modeSwitch()->select = [this](RuleConditionMatchMode mode) {
            m_model.setMatchMode(mode);
        };
    }
    m_tipText = texts.tip;
    m_tipLabel->setVisible(kind != RuleNodeKind::condition);
    if (m_matchModeTip) {
        // The switch is taller than a line of text; the frame holds it whole.
        m_tipFrame->setFixedHeight(std::max(kTipLineHeight, m_matchModeTip->sizeHint().height()));
    }

    delete m_emptyLink;
    AutomationLinkButtonConfiguration link;
    link.title = texts.emptyLinkTitle;
    link.fontSize = 13.5;
    link.action = [this] {
        m_model.openPickerToAdd();
    };
    m_emptyLink = new AutomationLinkButton(link, m_emptyState);
    m_emptyState->layout()->addWidget(m_emptyLink);
    m_emptyState->layout()->setAlignment(m_emptyLink, Qt::AlignHCenter);
    m_emptyMessage->setText(texts.emptyMessage);
    m_headerKind = kind;
}

void RuleComponentInstanceList::refresh() {
    if (m_refreshing) {
        return;
    }
    m_refreshing = true;
    const RuleNode node = m_model.node();
    m_model.setRootNode(UiEnvironment::of(this).ruleFlowRootNode());
    bool animated = true;
    if (m_nodeID != node.id) {
        // Another node: its rows start afresh, and its first showing scrolls nothing.
        for (RuleComponentInstanceListItem* row : std::as_const(m_rows)) {
            removeRow(row, false);
        }
        m_rows.clear();
        m_order.clear();
        m_lastCount.reset();
        m_followsEnd = false;
        m_nodeID = node.id;
        animated = false;
    }
    if (m_headerKind != node.kind) {
        rebuildHeader(node.kind);
    }
    const int count = int(node.instances.size());
    m_clearSpacer->setVisible(count >= 2);
    m_clearLink->setVisible(count >= 2);
    if (m_matchModeTip && m_matchModeTip->modeSwitch()->mode() != node.conditionMatchMode) {
        m_matchModeTip->modeSwitch()->setMode(node.conditionMatchMode, animated);
    }
    updateTip();
    syncRows(node, animated);

    const AppPalette palette = appPaletteOf(this);
    QPalette messageColours = m_emptyMessage->palette();
    messageColours.setColor(QPalette::WindowText, withOpacity(palette.secondaryText, 0.72));
    m_emptyMessage->setPalette(messageColours);
    QPalette tipColours = m_tipLabel->palette();
    tipColours.setColor(QPalette::WindowText, palette.bodyTextColor);
    m_tipLabel->setPalette(tipColours);
    m_emptyState->setVisible(count == 0);
    layoutOverlays();

    if (m_lastCount && count < *m_lastCount) {
        m_followsEnd = false;
    }
    if (m_lastCount && count > *m_lastCount) {
        QMetaObject::invokeMethod(
            this, [this] { scrollToBottom(); }, Qt::QueuedConnection);
    }
    m_lastCount = count;
    m_refreshing = false;
}

void RuleComponentInstanceList::updateTip() {
    if (m_matchModeTip) {
        return;
    }
    if (m_tipText.isEmpty()) {
        m_tipLabel->clear();
        m_tipFrame->setFixedHeight(kTipLineHeight);
        return;
    }
    // A font wider than the one the line was drawn for takes a second line rather than cut the
    // sentence; only a longer text is cut, at the end of that line.
    const int width = m_tipLabel->width();
    const QStringList lines =
        width > 0 ? tipLines(m_tipText, m_tipLabel->font(), width, kTipMaximumLines) : QStringList{m_tipText};
    m_tipLabel->setText(lines.join(u'\n'));
    const int height = qCeil(lines.size() * QFontMetricsF(m_tipLabel->font()).lineSpacing());
    m_tipFrame->setFixedHeight(std::max(kTipLineHeight, height));
}

void RuleComponentInstanceList::syncRows(const RuleNode& node, bool animated) {
    const auto scopes = m_model.instanceVariableScopes();
    const auto root = m_model.rootNode();
    QList<QUuid> order;
    for (const RuleComponentInstance& instance : node.instances) {
        if (!order.contains(instance.id)) {
            order.append(instance.id);
        }
    }
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (!order.contains(it.key())) {
            removeRow(it.value(), animated);
            it = m_rows.erase(it);
        } else {
            ++it;
        }
    }
    const int count = int(node.instances.size());
    for (int index = 0; index < order.size(); ++index) {
        const QUuid id = order[index];
        RuleComponentInstanceListItemConfiguration configuration;
        configuration.ruleID = m_model.ruleID();
        configuration.nodeID = node.id;
        configuration.nodeKind = node.kind;
        configuration.componentCount = count;
        configuration.variableScope = m_model.scopeFor(id, scopes);
        configuration.index = index;
        configuration.canReorder = count >= 2;
        configuration.canDelete = true;
        configuration.showsBottomDivider = index < count - 1;
        RuleComponentInstanceListItem* row = m_rows.value(id);
        if (!row) {
            RuleComponentInstanceListItem::Callbacks callbacks;
            callbacks.beginDrag = [this, id] {
                runRowDrag(id);
            };
            callbacks.select = [this, id] {
                if (const auto at = instanceIndex(m_model.node(), id)) {
                    m_model.openPickerToReplace(*at);
                }
            };
            callbacks.remove = [this, id] {
                m_model.deleteInstance(id);
            };
            callbacks.dropEvent = [this, id](QEvent* event) {
                handleDropEvent(event, id);
            };
            row = new RuleComponentInstanceListItem(id, configuration, root, m_model.instanceBinding(id),
                                                    m_triggerPickerParameterID, m_services,
                                                    std::move(callbacks), m_content);
            m_rows.insert(id, row);
            if (animated) {
                // A new row opens downwards from its top edge.
                animate(row, "maximumHeight", 0, openRowHeight(*row, m_content->width()),
                        [row] { row->setMaximumHeight(QWIDGETSIZE_MAX); });
            }
        } else {
            row->configure(configuration, root);
        }
        if (m_rowsLayout->indexOf(row) != index) {
            m_rowsLayout->removeWidget(row);
            m_rowsLayout->insertWidget(index, row);
        }
        row->show();
    }
    // An earlier row is drawn above a later one.
    for (auto it = order.crbegin(); it != order.crend(); ++it) {
        m_rows.value(*it)->raise();
    }
    m_order = order;
}

void RuleComponentInstanceList::removeRow(RuleComponentInstanceListItem* row, bool animated) {
    m_rowsLayout->removeWidget(row);
    if (!animated || !row->isVisible()) {
        row->hide();
        row->deleteLater();
        return;
    }
    // A removed row leaves the layout at once and closes towards its top edge over the rows
    // that moved up.
    row->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->setAcceptDrops(false);
    row->raise();
    const QRect from = row->geometry();
    animate(row, "geometry", from, QRect(from.topLeft(), QSize(from.width(), 0)),
            [row] { row->deleteLater(); });
}

void RuleComponentInstanceList::layoutOverlays() {
    const QRect area = m_scrollArea->geometry();
    m_topDivider->setGeometry(area.left(), area.top(), area.width(), 1);
    m_topDivider->raise();
    // Placed whether or not the list shows yet: a list made inside a hidden drawer gets its size
    // (and the resize event that places the overlays) just before it becomes visible itself, and
    // nothing may lay it out again once it does.
    if (!m_emptyState->isHidden()) {
        const int height = m_emptyState->layout()->totalHeightForWidth(area.width()) > 0
                               ? m_emptyState->layout()->totalHeightForWidth(area.width())
                               : m_emptyState->sizeHint().height();
        const qreal top = area.top() + (area.height() - height) / 2.0 - 0.22 * area.height();
        m_emptyState->setGeometry(area.left(), qRound(top), area.width(), height);
        m_emptyState->raise();
    }
}

void RuleComponentInstanceList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateTip();
    layoutOverlays();
}

bool RuleComponentInstanceList::event(QEvent* event) {
    if (event->type() == UiEnvironment::changeEventType()) {
        refresh();
    } else if (event->type() == QEvent::LayoutRequest) {
        const bool handled = QWidget::event(event);
        layoutOverlays();
        return handled;
    }
    return QWidget::event(event);
}

bool RuleComponentInstanceList::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_tipLabel && event->type() == QEvent::Resize) {
        updateTip();
    }
    if (watched == m_content) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::DragLeave:
        case QEvent::Drop:
            handleDropEvent(event, std::nullopt);
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void RuleComponentInstanceList::endTextEditing() {
    if (QWidget* window = QApplication::activeWindow()) {
        if (QWidget* focus = window->focusWidget()) {
            focus->clearFocus();
        }
    }
}

void RuleComponentInstanceList::scrollToBottom() {
    QScrollBar* bar = m_scrollArea->verticalScrollBar();
    m_content->layout()->activate();
    // A new row is still opening from nothing: the anchor ends lower by what the opening rows
    // have yet to grow, and the list grows with them while the scroll runs.
    int opening = 0;
    for (const RuleComponentInstanceListItem* row : std::as_const(m_rows)) {
        if (row->maximumHeight() < QWIDGETSIZE_MAX) {
            opening += std::max(0, openRowHeight(*row, row->width()) - row->height());
        }
    }
    const int anchorBottom = m_bottomAnchor->geometry().bottom() + 1 + opening;
    const int target = std::clamp(anchorBottom - m_scrollArea->viewport()->height(), bar->minimum(),
                                  bar->maximum() + opening);
    m_followsEnd = true;
    m_followedValue = target;
    delete m_scrollAnimation;
    auto* animation = new QPropertyAnimation(bar, "value", this);
    animation->setDuration(int(ruleFlowEaseOutDuration.count()));
    animation->setEasingCurve(ruleFlowEaseOut());
    animation->setStartValue(bar->value());
    animation->setEndValue(target);
    m_scrollAnimation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void RuleComponentInstanceList::followEnd() {
    QScrollBar* bar = m_scrollArea->verticalScrollBar();
    const int target =
        std::clamp(m_bottomAnchor->geometry().bottom() + 1 - m_scrollArea->viewport()->height(),
                   bar->minimum(), bar->maximum());
    if (m_scrollAnimation && m_scrollAnimation->state() == QAbstractAnimation::Running) {
        if (target > m_followedValue) {
            m_followedValue = target;
            m_scrollAnimation->setEndValue(target);
        }
        return;
    }
    m_followedValue = target;
    bar->setValue(target);
}

// --- Drag and drop ---

bool RuleComponentInstanceList::acceptsDrag(const QMimeData* mimeData, QObject* source) const {
    if (!mimeData || !mimeData->hasFormat(dragMimeType())) {
        return false;
    }
    const QStringList parts = QString::fromUtf8(mimeData->data(dragMimeType())).split(QLatin1Char('\n'));
    if (parts.size() != 2 || QUuid::fromString(parts[0]) != m_listToken) {
        return false;
    }
    if (!m_model.draggingInstanceID() || QUuid::fromString(parts[1]) != *m_model.draggingInstanceID()) {
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(source);
    return widget && (widget == this || isAncestorOf(widget));
}

void RuleComponentInstanceList::handleDropEvent(QEvent* event, const std::optional<QUuid>& targetID) {
    if (event->type() == QEvent::DragLeave) {
        return;
    }
    auto* drop = static_cast<QDropEvent*>(event);
    // Offscreen and in tests the drag is not executed by Qt, so the event names no source:
    // the drag this list started stands in for it.
    QObject* source = drop->source();
    if (!source && m_activeDrag) {
        source = m_activeDrag->source();
    }
    if (!acceptsDrag(drop->mimeData(), source)) {
        drop->setDropAction(Qt::IgnoreAction);
        drop->ignore();
        return;
    }
    if (event->type() == QEvent::DragEnter && targetID) {
        m_model.moveDraggedInstance(*targetID); // its write refreshes the rows
    } else if (event->type() == QEvent::Drop) {
        m_model.completeInstanceDrop();
        refresh(); // the rows take the scopes of the new order
    }
    drop->setDropAction(Qt::MoveAction);
    drop->accept();
}

QDrag* RuleComponentInstanceList::beginRowDrag(const QUuid& instanceID) {
    RuleComponentInstanceListItem* row = m_rows.value(instanceID);
    const auto index = instanceIndex(m_model.node(), instanceID);
    if (!row || !index) {
        return nullptr;
    }
    const QString text = m_model.beginDrag(instanceID, *index, m_model.instanceVariableScopes());
    auto* mimeData = new QMimeData();
    mimeData->setData(dragMimeType(),
                      (m_listToken.toString(QUuid::WithoutBraces) + QLatin1Char('\n') + text).toUtf8());
    mimeData->setText(text);

    auto* drag = new QDrag(row->dragHandle());
    drag->setMimeData(mimeData);
    RuleNodeInstanceDragPreview* preview = row->makeDragPreview();
    UiEnvironment::set(*preview, UiEnvironment::of(this));
    drag->setPixmap(preview->grab());
    const auto& metrics = preview->metrics();
    drag->setHotSpot(QPoint(qRound(metrics.frameWidth() / 2), qRound(metrics.frameHeight / 2)));
    delete preview;
    m_activeDrag = drag;
    return drag;
}

void RuleComponentInstanceList::endRowDrag() {
    if (m_activeDrag) {
        m_activeDrag->deleteLater();
    }
    m_activeDrag = nullptr;
    m_model.endDrag();
    refresh();
}

void RuleComponentInstanceList::runRowDrag(const QUuid& instanceID) {
    QDrag* drag = beginRowDrag(instanceID);
    if (!drag) {
        return;
    }
    m_dragExecutor(*drag);
    endRowDrag();
}

} // namespace mivo
