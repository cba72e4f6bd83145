#pragma once

#include "model/definitions/rule_component_definition.h"
#include "model/document/rule_component_instance.h"
#include "model/presentation/rule_variable_scope.h"
#include "model/validation/rule_draft_validator.h"
#include "ui/component_picker/rule_node_editor_route.h"
#include "ui/controls/component_editor_analytics_context.h"
#include "ui/controls/value_binding.h"

#include <QUuid>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;

namespace mivo {

class AnalyticsTracker;
class Clock;
class RuleComponentCatalog;

/// What the editor of one component instance is made from. A drag preview passes no rule,
/// an empty scope and constant bindings, so nothing done in it reaches any data.
struct RuleInstanceEditorInputs {
    std::optional<QUuid> ruleID;
    RuleNodeKind nodeKind = RuleNodeKind::action;
    RuleVariableScope variableScope;
    ValueBinding<RuleComponentInstance> instance;
    ValueBinding<std::optional<QString>> triggerPickerParameterID;
};

/// The editor of one instance as a row holds it. It reads the analytics context and the
/// incomplete flag from its `UiEnvironment`.
class RuleNodeInstanceEditorView : public QWidget {
public:
    using QWidget::QWidget;
    /// The row's scope changed (after a reorder).
    virtual void setVariableScope(const RuleVariableScope& scope) = 0;
    /// The instance changed from outside the editor (an undo, a replacement).
    virtual void instanceChanged() = 0;
};

using RuleNodeInstanceEditorFactory = std::function<RuleNodeInstanceEditorView*(RuleInstanceEditorInputs)>;

/// What the drawer hands a trigger or action picker pane on every change. `present` asks the
/// drawer to show the pane for the target it was given with; `select` hands back the choice.
struct RuleBlockPickerPaneInputs {
    RuleNodeBlockPickerTarget target;
    std::optional<RuleComponentKey> selectedBlockKey;
    bool isVisible = false;
    int presentationRequestID = 0;
    std::optional<PickerAnalyticsContext> pickerAnalyticsContext;
    std::function<void()> back;
    std::function<void(int requestID)> present;
    std::function<void(const RuleComponentDefinition&)> select;
};

class RuleNodeBlockPickerView : public QWidget {
public:
    using QWidget::QWidget;
    virtual void setInputs(const RuleBlockPickerPaneInputs& inputs) = 0;
};

/// What the drawer hands the condition variable picker.
struct RuleConditionPickerPaneInputs {
    RuleVariableScope scope;
    std::optional<RuleVariableReference> selectedVariableReference;
    bool isVisible = false;
    std::optional<PickerAnalyticsContext> pickerAnalyticsContext;
    std::function<void()> back;
    std::function<void(const RuleAvailableVariable&)> select;
};

class RuleConditionVariablePickerView : public QWidget {
public:
    using QWidget::QWidget;
    virtual void setInputs(const RuleConditionPickerPaneInputs& inputs) = 0;
};

using RuleNodeBlockPickerFactory = std::function<RuleNodeBlockPickerView*(RuleNodeKind kind)>;
using RuleConditionVariablePickerFactory = std::function<RuleConditionVariablePickerView*()>;

/// What the node editor's views need from the application.
struct RuleNodeEditorServices {
    const RuleComponentCatalog* catalog = nullptr;
    /// Where usage events go; none sends nothing.
    AnalyticsTracker* tracker = nullptr;
    /// Tooltips and factory defaults.
    Clock* clock = nullptr;
    /// The permission check of the rows' validation.
    RuleUnsatisfiedPermission unsatisfiedPermission{};
    /// Empty factories give the plain views below.
    RuleNodeInstanceEditorFactory instanceEditor{};
    RuleNodeBlockPickerFactory blockPicker{};
    RuleConditionVariablePickerFactory conditionPicker{};

    RuleNodeInstanceEditorView* makeInstanceEditor(RuleInstanceEditorInputs inputs) const;
    RuleNodeBlockPickerView* makeBlockPicker(RuleNodeKind kind) const;
    RuleConditionVariablePickerView* makeConditionPicker() const;
};

/// The instance's title as plain text: a stand-in editor for places that have no sentence
/// editor.
class RuleNodePlainInstanceEditor final : public RuleNodeInstanceEditorView {
    Q_OBJECT
public:
    RuleNodePlainInstanceEditor(RuleInstanceEditorInputs inputs, const RuleComponentCatalog* catalog);
    void setVariableScope(const RuleVariableScope& scope) override;
    void instanceChanged() override;
    QString text() const;

private:
    RuleInstanceEditorInputs m_inputs;
    const RuleComponentCatalog* m_catalog;
    QLabel* m_label;
};

/// A picker pane that lists nothing: its header and back button. It asks to be shown on the
/// next turn after each new request number, as a pane does once it has prepared its list.
class RuleNodePlainBlockPicker final : public RuleNodeBlockPickerView {
    Q_OBJECT
public:
    explicit RuleNodePlainBlockPicker(QWidget* parent = nullptr);
    void setInputs(const RuleBlockPickerPaneInputs& inputs) override;
    const RuleBlockPickerPaneInputs& inputs() const { return m_inputs; }

private:
    RuleBlockPickerPaneInputs m_inputs;
    int m_handledRequestID = 0;
    QLabel* m_title;
};

class RuleNodePlainConditionPicker final : public RuleConditionVariablePickerView {
    Q_OBJECT
public:
    explicit RuleNodePlainConditionPicker(QWidget* parent = nullptr);
    void setInputs(const RuleConditionPickerPaneInputs& inputs) override;
    const RuleConditionPickerPaneInputs& inputs() const { return m_inputs; }

private:
    RuleConditionPickerPaneInputs m_inputs;
};

} // namespace mivo
