#include "ui/editor/automation_editor_drawer.h"

#include "ui/node_editor/rule_component_instance_list_model.h"
#include "ui/node_editor/rule_node_editor_drawer.h"
#include "widgets/controls/automation_icon_button.h"
#include "widgets/environment/rule_flow_animation.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/theme/system_font.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace mivo {

AutomationEditorNodeDrawer::AutomationEditorNodeDrawer(AutomationEditorDrawerBindings bindings,
                                                       RuleNodeEditorServices services, QWidget* parent)
    : AutomationEditorDrawerContent(parent)
    , m_bindings(std::move(bindings))
    , m_services(std::move(services)) {}

void AutomationEditorNodeDrawer::makeDrawer() {
    RuleNodeEditorDrawerBindings bindings{
        RuleNodeBinding{[this] { return m_inputs.item; },
                        [this](RuleNode node) {
                            m_inputs.item = node;
                            m_bindings.setItem(std::move(node));
                        }},
        ValueBinding<RuleNodeEditorRoute>{[this] { return m_inputs.route; },
                                          [this](RuleNodeEditorRoute route) {
                                              m_inputs.route = route;
                                              m_bindings.setRoute(std::move(route));
                                          }},
        ValueBinding<std::optional<QString>>{[this] { return m_inputs.triggerPickerParameterID; },
                                             [this](std::optional<QString> parameterID) {
                                                 m_inputs.triggerPickerParameterID = parameterID;
                                                 m_bindings.setTriggerPickerParameterID(
                                                     std::move(parameterID));
                                             }}};
    m_drawer = new RuleNodeEditorDrawer(
        m_inputs.ruleID, std::move(bindings), m_inputs.variableScope, [this] { m_bindings.close(); },
        m_services, this);
    m_drawer->setGeometry(rect());
    m_drawer->show();
}

void AutomationEditorNodeDrawer::setInputs(const AutomationEditorDrawerInputs& inputs) {
    const bool otherRule = !m_drawer || inputs.ruleID != m_inputs.ruleID;
    const bool otherScope = !(inputs.variableScope == m_inputs.variableScope);
    m_inputs = inputs;
    if (otherRule) {
        // The drawer keeps its rule for its life: another rule gets a new one.
        delete m_drawer;
        makeDrawer();
        return;
    }
    if (otherScope) {
        m_drawer->setVariableScope(inputs.variableScope);
    }
    m_drawer->refresh();
}

void AutomationEditorNodeDrawer::resizeEvent(QResizeEvent* event) {
    AutomationEditorDrawerContent::resizeEvent(event);
    if (m_drawer) {
        m_drawer->setGeometry(rect());
    }
}

AutomationEditorPlainDrawer::AutomationEditorPlainDrawer(AutomationEditorDrawerBindings bindings,
                                                         QWidget* parent)
    : AutomationEditorDrawerContent(parent)
    , m_bindings(std::move(bindings))
    , m_title(new QLabel(this)) {
    UiEnvironment::onChange(*this, [this] { applyColors(); });
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(systemFont(15, QFont::DemiBold));
    AutomationIconButtonConfiguration close;
    close.systemName = QStringLiteral("xmark");
    close.action = [this] {
        if (m_bindings.close) {
            m_bindings.close();
        }
    };
    auto* top = new QHBoxLayout;
    top->addWidget(m_title, 1);
    top->addWidget(new AutomationIconButton(close, this));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 12, 16);
    layout->addLayout(top);
    layout->addStretch(1);
    applyColors();
}

void AutomationEditorPlainDrawer::setInputs(const AutomationEditorDrawerInputs& inputs) {
    m_inputs = inputs;
    m_title->setText(inputs.item.title);
}

void AutomationEditorPlainDrawer::applyColors() {
    QPalette colors = m_title->palette();
    colors.setColor(QPalette::WindowText, appPaletteOf(this).primaryText);
    m_title->setPalette(colors);
}

void AutomationEditorPlainDrawer::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), appPaletteOf(this).controlBackground);
}

RuleNodeEditorDivider::RuleNodeEditorDivider(QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedWidth(2);
}

void RuleNodeEditorDivider::paintEvent(QPaintEvent*) {
    const AppPalette palette = appPaletteOf(this);
    QPainter painter(this);
    painter.fillRect(QRect(1, 0, 1, height()), palette.chrome.editorDividerHighlight);
    painter.fillRect(QRect(0, 0, 1, height()), palette.chrome.editorDividerBorder);
}

AutomationEditorDrawerFrame::AutomationEditorDrawerFrame(AutomationEditorDrawerContent* content,
                                                         QWidget* parent)
    : QWidget(parent)
    , m_content(content)
    , m_divider(new RuleNodeEditorDivider(this)) {
    m_content->setParent(this);
    m_divider->raise();
    m_slide.setDuration(int(ruleFlowEaseOutDuration.count()));
    m_slide.setEasingCurve(ruleFlowEaseOut());
    connect(&m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_offset = value.toReal();
        place(m_area);
    });
    connect(&m_slide, &QVariantAnimation::finished, this, [this] {
        if (!m_open) {
            hide();
        }
        m_content->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    });
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    hide();
}

void AutomationEditorDrawerFrame::setOpen(bool open) {
    if (open == m_open) {
        return;
    }
    m_open = open;
    setAttribute(Qt::WA_TransparentForMouseEvents, !open);
    // While it slides in, the drawer takes presses and gives none to its controls: a press
    // aimed at where a control will be (the close button) would land on whichever control is
    // passing under the pointer (the title's clear button).
    m_content->setAttribute(Qt::WA_TransparentForMouseEvents, open);
    if (open) {
        show();
    } else if (QWidget* focus = QApplication::focusWidget(); focus && isAncestorOf(focus)) {
        // The keys leave with the drawer. Left to Qt when the drawer hides, they would pass to
        // the next field in the chain, which the user never chose.
        focus->clearFocus();
    }
    m_slide.stop();
    m_slide.setStartValue(m_offset);
    m_slide.setEndValue(open ? qreal(0) : qreal(kWidth));
    m_slide.start();
}

void AutomationEditorDrawerFrame::mousePressEvent(QMouseEvent* event) {
    // Only presses during the slide reach the frame itself (its content takes every other).
    event->accept();
}

void AutomationEditorDrawerFrame::place(QRect area) {
    m_area = area;
    setGeometry(area.right() + 1 - kWidth + qRound(m_offset), area.top(), kWidth, area.height());
    m_content->setGeometry(0, 0, kWidth, area.height());
    m_divider->setGeometry(0, 0, 2, area.height());
}

} // namespace mivo
