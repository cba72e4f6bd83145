#pragma once

#include "model/document/rule_node.h"
#include "model/presentation/rule_variable_scope.h"
#include "ui/component_picker/rule_node_editor_route.h"
#include "ui/node_editor/rule_node_editor_views.h"

#include <QUuid>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;

namespace mivo {
class RuleNodeEditorDrawer;
}

namespace mivo {

/// What the editor pane gives the drawer that edits one node: the node (or a placeholder),
/// the variables it may use, the route between its editor and the component picker, and the
/// trigger parameter whose inline picker is open.
struct AutomationEditorDrawerInputs {
    QUuid ruleID;
    RuleNode item;
    RuleVariableScope variableScope;
    RuleNodeEditorRoute route = RuleNodeEditorRoute::editor();
    std::optional<QString> triggerPickerParameterID;
};

/// How the drawer's edits reach the pane: every edit of the node as the whole node, the route,
/// the trigger-parameter picker and its close control.
struct AutomationEditorDrawerBindings {
    std::function<void(RuleNode)> setItem;
    std::function<void(RuleNodeEditorRoute)> setRoute;
    std::function<void(std::optional<QString>)> setTriggerPickerParameterID;
    std::function<void()> close;
};

/// The content of the node editor drawer.
class AutomationEditorDrawerContent : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual void setInputs(const AutomationEditorDrawerInputs& inputs) = 0;
};

using AutomationEditorDrawerFactory =
    std::function<AutomationEditorDrawerContent*(AutomationEditorDrawerBindings bindings, QWidget* parent)>;

/// The node editor drawer as the pane's drawer content.
class AutomationEditorNodeDrawer final : public AutomationEditorDrawerContent {
    Q_OBJECT
public:
    AutomationEditorNodeDrawer(AutomationEditorDrawerBindings bindings, RuleNodeEditorServices services,
                               QWidget* parent = nullptr);
    void setInputs(const AutomationEditorDrawerInputs& inputs) override;
    RuleNodeEditorDrawer* drawer() const { return m_drawer; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void makeDrawer();

    AutomationEditorDrawerBindings m_bindings;
    RuleNodeEditorServices m_services;
    AutomationEditorDrawerInputs m_inputs;
    RuleNodeEditorDrawer* m_drawer = nullptr;
};

/// A plain drawer content: the node's title and a close button. It stands in until the node
/// editor is plugged in.
class AutomationEditorPlainDrawer final : public AutomationEditorDrawerContent {
    Q_OBJECT
public:
    AutomationEditorPlainDrawer(AutomationEditorDrawerBindings bindings, QWidget* parent = nullptr);
    void setInputs(const AutomationEditorDrawerInputs& inputs) override;
    const AutomationEditorDrawerInputs& inputs() const { return m_inputs; }
    const AutomationEditorDrawerBindings& bindings() const { return m_bindings; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyColors();

    AutomationEditorDrawerBindings m_bindings;
    AutomationEditorDrawerInputs m_inputs;
    QLabel* m_title;
};

/// The double line along the drawer's leading edge: the chrome highlight one point in, the
/// chrome border at the edge.
class RuleNodeEditorDivider final : public QWidget {
    Q_OBJECT
public:
    explicit RuleNodeEditorDivider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

/// The drawer over the pane's trailing edge: 290 wide, the height of the area under the header,
/// sliding 290 toward the trailing edge (out of the pane) while closed, along the interface
/// curve. It takes the pointer only while open, and gives it to its controls only once it has
/// slid in; its content stays while it slides out and is hidden once out, so no key reaches a
/// field of a closed drawer (Tab passes it by). Closing it takes the keyboard focus out of it at
/// once.
class AutomationEditorDrawerFrame final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 290;

    AutomationEditorDrawerFrame(AutomationEditorDrawerContent* content, QWidget* parent = nullptr);

    void setOpen(bool open);
    bool isOpen() const { return m_open; }
    /// How far the drawer sits toward the trailing edge: 0 open, 290 closed.
    qreal offset() const { return m_offset; }
    QVariantAnimation& slide() { return m_slide; }
    AutomationEditorDrawerContent* content() const { return m_content; }
    /// Places the drawer at the trailing edge of `area` (the pane under its header).
    void place(QRect area);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    AutomationEditorDrawerContent* m_content;
    RuleNodeEditorDivider* m_divider;
    QVariantAnimation m_slide;
    bool m_open = false;
    qreal m_offset = kWidth;
    QRect m_area;
};

} // namespace mivo
