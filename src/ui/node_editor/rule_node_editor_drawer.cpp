#include "ui/node_editor/rule_node_editor_drawer.h"

#include "ui/component_picker/rule_node_editor_chrome.h"
#include "ui/controls/text/rule_text_undo_grouping.h"
#include "ui/node_editor/rule_component_instance_list.h"
#include "ui/node_editor/rule_node_editor_title_field.h"
#include "widgets/controls/automation_icon_button.h"
#include "widgets/environment/rule_flow_animation.h"
#include "widgets/environment/ui_environment.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace mivo {

namespace {

constexpr std::array<RuleNodeKind, 3> kLayerKinds{RuleNodeKind::trigger, RuleNodeKind::condition,
                                                  RuleNodeKind::action};

int layerIndex(RuleNodeKind kind) {
    switch (kind) {
    case RuleNodeKind::trigger:
        return 0;
    case RuleNodeKind::condition:
        return 1;
    case RuleNodeKind::action:
        break;
    }
    return 2;
}

/// An untitled node shows its kind's fallback ("When", "If", "Do").
QString shownTitle(const RuleNode& node) {
    return node.title.isEmpty() ? RuleNodeEditorDrawerModel::fallbackTitle(node.kind) : node.title;
}

} // namespace

RuleNodeEditorDrawer::RuleNodeEditorDrawer(QUuid ruleID, RuleNodeEditorDrawerBindings bindings,
                                           RuleVariableScope variableScope, std::function<void()> close,
                                           RuleNodeEditorServices services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_ownerBindings(bindings)
    , m_closeAction(std::move(close))
    , m_model(ruleID,
              RuleNodeEditorDrawerBindings{RuleNodeBinding{[this] { return m_ownerBindings.item.get(); },
                                                           [this](RuleNode node) {
                                                               writeNode(std::move(node));
                                                           }},
                                           bindings.route, bindings.triggerPickerParameterID},
              *m_services.catalog, m_services.tracker, *m_services.clock)
    , m_variableScope(variableScope) {
    m_model.routeChanged = [this](bool animated) {
        updatePickers();
        placeLayers(animated);
    };
    m_model.pickerStateChanged = [this] {
        updatePickers();
    };

    m_editorShell = new RuleNodeEditorDrawerShell(this);
    auto* editor = new QWidget();
    auto* column = new QVBoxLayout(editor);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    m_header = new QWidget(editor);
    m_header->setFixedHeight(11 + 30);
    auto* header = new QHBoxLayout(m_header);
    header->setContentsMargins(12, 11, 12, 0);
    header->setSpacing(6);
    m_badgeFrame = new QWidget(m_header);
    m_badgeFrame->setFixedSize(22, 22);
    auto* badgeLayout = new QHBoxLayout(m_badgeFrame);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    m_badge = new RuleNodeEditorKindBadge(m_model.node().kind, m_badgeFrame);
    badgeLayout->addWidget(m_badge, 0, Qt::AlignCenter);
    header->addWidget(m_badgeFrame);
    AutomationIconButtonConfiguration closeButton;
    closeButton.systemName = QStringLiteral("xmark");
    closeButton.help = QStringLiteral("Close");
    closeButton.iconSize = 13;
    closeButton.buttonSize = 24;
    closeButton.action = [this] {
        if (m_closeAction) {
            m_closeAction();
        }
    };
    m_closeButton = new AutomationIconButton(closeButton, m_header);
    header->addWidget(m_closeButton);
    column->addWidget(m_header);

    m_list = new RuleComponentInstanceList(ruleID, bindings.item, variableScope,
                                           bindings.triggerPickerParameterID, m_services, editor);
    m_list->model().selectInstance = [this](const RuleNodeBlockPickerTarget& target) {
        m_model.openComponentPicker(target);
    };
    column->addWidget(m_list, 1);
    m_editorShell->setContent(editor);
    rebuildTitleField(m_model.node().kind);

    for (RuleNodeKind kind : kLayerKinds) {
        auto* shell = new RuleNodeEditorDrawerShell(this);
        QWidget* pane = nullptr;
        if (kind == RuleNodeKind::condition) {
            m_conditionPicker = m_services.makeConditionPicker();
            pane = m_conditionPicker;
        } else {
            RuleNodeBlockPickerView* picker = m_services.makeBlockPicker(kind);
            (kind == RuleNodeKind::trigger ? m_triggerPicker : m_actionPicker) = picker;
            pane = picker;
        }
        shell->setContent(pane);
        shell->hide();
        m_layers[layerIndex(kind)] = shell;
    }
    m_model.noteNodeIdentity();
    updatePickers();
    placeLayers(false);
}

RuleNodeEditorDrawer::~RuleNodeEditorDrawer() = default;

QSize RuleNodeEditorDrawer::sizeHint() const { return QSize(drawerWidth, 600); }

QWidget* RuleNodeEditorDrawer::layer(RuleNodeKind kind) const { return m_layers[layerIndex(kind)]; }

RuleNodeBlockPickerView* RuleNodeEditorDrawer::blockPicker(RuleNodeKind kind) const {
    return kind == RuleNodeKind::trigger  ? m_triggerPicker
           : kind == RuleNodeKind::action ? m_actionPicker
                                          : nullptr;
}

QPropertyAnimation* RuleNodeEditorDrawer::layerAnimation(RuleNodeKind kind) const {
    return m_layerAnimations[layerIndex(kind)];
}

void RuleNodeEditorDrawer::writeNode(RuleNode node) {
    m_ownerBindings.item.set(std::move(node));
    refresh();
}

void RuleNodeEditorDrawer::setVariableScope(RuleVariableScope scope) {
    m_variableScope = scope;
    m_list->setVariableScope(std::move(scope));
    updatePickers();
}

void RuleNodeEditorDrawer::rebuildTitleField(RuleNodeKind kind) {
    delete m_titleField;
    RuleNodeEditorTitleField::Callbacks callbacks;
    // Typing goes through the environment's undo grouping, under a key of this field and the
    // node it edits: a run of typing in the title is one undo step.
    callbacks.titleChanged =
        [this, field = QUuid::createUuid().toString(QUuid::WithoutBraces)](const QString& title) {
            RuleNode node = m_ownerBindings.item.get();
            if (node.title != title) {
                node.title = title;
                const QString key = field + u':' + node.id.toString(QUuid::WithoutBraces);
                UiEnvironment::of(this).value<RuleTextUndoGroupingKey>().run(
                    key, [this, &node] { m_ownerBindings.item.set(std::move(node)); });
            }
        };
    callbacks.focus = [this] {
        m_model.titleFocused();
    };
    callbacks.commit = [this] {
        m_model.titleCommitted();
    };
    m_titleField = new RuleNodeEditorTitleField(shownTitle(m_model.node()),
                                                RuleNodeEditorDrawerModel::fallbackTitle(kind),
                                                std::move(callbacks), m_header);
    static_cast<QHBoxLayout*>(m_header->layout())->insertWidget(1, m_titleField, 1);
    m_titleKind = kind;
}

void RuleNodeEditorDrawer::refresh() {
    m_model.setRootNode(UiEnvironment::of(this).ruleFlowRootNode());
    m_model.noteNodeIdentity();
    const RuleNode node = m_model.node();
    m_badge->setKind(node.kind);
    if (m_titleKind != node.kind) {
        rebuildTitleField(node.kind);
    } else if (m_titleField->title() != shownTitle(node)) {
        m_titleField->setTitle(shownTitle(node));
    }
    m_list->refresh();
    updatePickers();
    placeLayers(false);
}

void RuleNodeEditorDrawer::updatePickers() {
    for (RuleNodeKind kind : kLayerKinds) {
        const RuleNodeBlockPickerTarget target = m_model.layerTarget(kind);
        const PickerAnalyticsContext context = m_model.makePickerAnalyticsContext(target);
        QWidget* shell = m_layers[layerIndex(kind)];
        UiEnvironment::set(*shell, UiEnvironment::of(this).with<PickerAnalyticsContextKey>(context));
        const bool visible = m_model.isLayerVisible(kind);
        if (kind == RuleNodeKind::condition) {
            RuleConditionPickerPaneInputs inputs;
            inputs.scope = m_variableScope;
            inputs.selectedVariableReference = m_model.selectedConditionVariable(target);
            inputs.isVisible = visible;
            inputs.pickerAnalyticsContext = context;
            inputs.back = [this] {
                m_model.closeComponentPicker(QStringLiteral("click"));
            };
            inputs.select = [this, target](const RuleAvailableVariable& variable) {
                m_model.selectConditionVariable(variable, target);
            };
            m_conditionPicker->setInputs(inputs);
            continue;
        }
        RuleBlockPickerPaneInputs inputs;
        inputs.target = target;
        inputs.selectedBlockKey = m_model.selectedBlockKey(kind);
        inputs.isVisible = visible;
        inputs.presentationRequestID = m_model.presentationRequestID(kind);
        inputs.pickerAnalyticsContext = context;
        inputs.back = [this] {
            m_model.closeComponentPicker(QStringLiteral("click"));
        };
        inputs.present = [this, target](int requestID) {
            m_model.presentComponentPicker(target, requestID);
        };
        inputs.select = [this, target](const RuleComponentDefinition& definition) {
            m_model.selectComponentDefinition(definition, target);
        };
        blockPicker(kind)->setInputs(inputs);
    }
}

void RuleNodeEditorDrawer::placeLayers(bool animated) {
    for (RuleNodeKind kind : kLayerKinds) {
        const int index = layerIndex(kind);
        QWidget* shell = m_layers[index];
        const bool visible = m_model.isLayerVisible(kind);
        const QPoint target(visible ? 0 : width(), 0);
        shell->resize(size());
        if (m_layerAnimations[index]) {
            m_layerAnimations[index]->stop();
            delete m_layerAnimations[index];
        }
        // A hidden layer takes no pointer and is left out of accessibility once it is out.
        shell->setAttribute(Qt::WA_TransparentForMouseEvents, !visible);
        // A layer going away gives up the keys at once. Hidden with them, Qt would pass them to
        // the next field in the chain (a title), which would take the next keys as its text.
        if (QWidget* focus = QApplication::focusWidget(); !visible && focus && shell->isAncestorOf(focus)) {
            focus->clearFocus();
        }
        if (visible) {
            if (!shell->isVisible() || !animated) {
                shell->move(animated ? QPoint(width(), 0) : target);
            }
            shell->show();
            shell->raise();
        }
        if (!animated || shell->pos() == target) {
            shell->move(target);
            shell->setVisible(visible);
            continue;
        }
        auto* animation = new QPropertyAnimation(shell, "pos", this);
        animation->setDuration(int(ruleFlowEaseOutDuration.count()));
        animation->setEasingCurve(ruleFlowEaseOut());
        animation->setEndValue(target);
        if (!visible) {
            connect(animation, &QAbstractAnimation::finished, shell, [this, shell, kind] {
                if (!m_model.isLayerVisible(kind)) {
                    shell->hide();
                }
            });
        }
        m_layerAnimations[index] = animation;
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

void RuleNodeEditorDrawer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_editorShell->setGeometry(rect());
    placeLayers(false);
}

bool RuleNodeEditorDrawer::event(QEvent* event) {
    if (event->type() == UiEnvironment::changeEventType()) {
        const bool handled = QWidget::event(event);
        refresh();
        return handled;
    }
    return QWidget::event(event);
}

} // namespace mivo
