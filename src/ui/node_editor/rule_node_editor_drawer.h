#pragma once

#include "ui/node_editor/rule_node_editor_drawer_model.h"
#include "ui/node_editor/rule_node_editor_views.h"

#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>

class QPropertyAnimation;

namespace mivo {

class AutomationIconButton;
class RuleComponentInstanceList;
class RuleNodeEditorDrawerShell;
class RuleNodeEditorKindBadge;
class RuleNodeEditorTitleField;

/// The drawer in which one node of a rule is edited, 290 points wide: the node's kind badge,
/// title and close button over its instance list, and three picker layers (trigger, condition,
/// action) that stay built. The routed layer slides in from the right edge with the shared
/// curve; the others wait off to the right, hidden.
///
/// The owner (the rule editor) keeps the node, the route and the open inline picker's
/// parameter, hands them over as bindings, and calls `refresh` after changing any of them
/// itself (another node selected, an undo); the drawer refreshes itself after its own writes.
/// The rule's root node comes from the `UiEnvironment`. Main thread only.
class RuleNodeEditorDrawer final : public QWidget {
    Q_OBJECT
public:
    static constexpr int drawerWidth = 290;

    RuleNodeEditorDrawer(QUuid ruleID, RuleNodeEditorDrawerBindings bindings, RuleVariableScope variableScope,
                         std::function<void()> close, RuleNodeEditorServices services,
                         QWidget* parent = nullptr);
    ~RuleNodeEditorDrawer() override;

    RuleNodeEditorDrawerModel& model() { return m_model; }
    const RuleNodeEditorServices& services() const { return m_services; }

    void setVariableScope(RuleVariableScope scope);
    /// Shows the node, route and root node as they are now; a node of another identity resets
    /// the pickers and shows its editor at once.
    void refresh();

    RuleComponentInstanceList* instanceList() const { return m_list; }
    RuleNodeEditorTitleField* titleField() const { return m_titleField; }
    RuleNodeEditorKindBadge* kindBadge() const { return m_badge; }
    AutomationIconButton* closeButton() const { return m_closeButton; }
    /// The shell of a picker layer.
    QWidget* layer(RuleNodeKind kind) const;
    RuleNodeBlockPickerView* blockPicker(RuleNodeKind kind) const;
    RuleConditionVariablePickerView* conditionPicker() const { return m_conditionPicker; }
    /// The slide of a layer, while it runs.
    QPropertyAnimation* layerAnimation(RuleNodeKind kind) const;

    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuildTitleField(RuleNodeKind kind);
    void updatePickers();
    void placeLayers(bool animated);
    void writeNode(RuleNode node);

    RuleNodeEditorServices m_services;
    RuleNodeEditorDrawerBindings m_ownerBindings;
    std::function<void()> m_closeAction;
    RuleNodeEditorDrawerModel m_model;
    RuleVariableScope m_variableScope;
    std::optional<RuleNodeKind> m_titleKind;

    RuleNodeEditorDrawerShell* m_editorShell;
    QWidget* m_header;
    QWidget* m_badgeFrame;
    RuleNodeEditorKindBadge* m_badge;
    RuleNodeEditorTitleField* m_titleField = nullptr;
    AutomationIconButton* m_closeButton = nullptr;
    RuleComponentInstanceList* m_list;
    std::array<RuleNodeEditorDrawerShell*, 3> m_layers{};
    std::array<QPointer<QPropertyAnimation>, 3> m_layerAnimations{};
    RuleNodeBlockPickerView* m_triggerPicker;
    RuleConditionVariablePickerView* m_conditionPicker;
    RuleNodeBlockPickerView* m_actionPicker;
};

} // namespace mivo
