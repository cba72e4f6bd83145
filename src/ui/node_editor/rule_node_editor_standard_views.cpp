#include "ui/node_editor/rule_node_editor_standard_views.h"

#include "ui/component_picker/rule_condition_variable_picker_pane.h"
#include "ui/component_picker/rule_node_block_picker_pane.h"
#include "ui/component_views/rule_component_editor_roots.h"

#include <QVBoxLayout>

namespace mivo {

namespace {

QVBoxLayout* fill(QWidget* host, QWidget* content) {
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    return layout;
}

class StandardInstanceEditor final : public RuleNodeInstanceEditorView {
public:
    StandardInstanceEditor(const RuleComponentViewServices& services, RuleInstanceEditorInputs inputs)
        : m_inputs{inputs.ruleID, inputs.nodeKind, inputs.variableScope, inputs.instance,
                   inputs.triggerPickerParameterID}
        , m_root(new RuleComponentInstanceEditorRootView(services, m_inputs, this)) {
        fill(this, m_root);
    }

    void setVariableScope(const RuleVariableScope& scope) override {
        m_inputs.variableScope = scope;
        m_root->setInputs(m_inputs);
    }
    void instanceChanged() override { m_root->refresh(); }

private:
    RuleComponentInstanceEditorInputs m_inputs;
    RuleComponentInstanceEditorRootView* m_root;
};

class StandardBlockPicker final : public RuleNodeBlockPickerView {
public:
    StandardBlockPicker(const RulePickerPaneServices& services, RuleNodeKind kind)
        : m_pane(new RuleNodeBlockPickerPane(services, {kind, std::nullopt}, {}, this)) {
        fill(this, m_pane);
    }

    void setInputs(const RuleBlockPickerPaneInputs& inputs) override {
        // Everything but the request number first: a new number makes the pane present itself
        // with what it holds then.
        m_pane->setCallbacks({inputs.back,
                              [present = inputs.present](qint64 requestID) {
                                  if (present) {
                                      present(int(requestID));
                                  }
                              },
                              inputs.select});
        m_pane->setTarget(inputs.target);
        m_pane->setSelectedBlockKey(inputs.selectedBlockKey);
        m_pane->setPaneVisible(inputs.isVisible);
        m_pane->setPresentationRequestID(inputs.presentationRequestID);
    }

private:
    RuleNodeBlockPickerPane* m_pane;
};

class StandardConditionPicker final : public RuleConditionVariablePickerView {
public:
    explicit StandardConditionPicker(const RulePickerPaneServices& services)
        : m_pane(new RuleConditionVariablePickerPane(services, RuleVariableScope::empty(), {}, this)) {
        fill(this, m_pane);
    }

    void setInputs(const RuleConditionPickerPaneInputs& inputs) override {
        m_pane->setCallbacks({inputs.back, inputs.select});
        m_pane->setScope(inputs.scope);
        m_pane->setSelectedVariableReference(inputs.selectedVariableReference);
        m_pane->setPaneVisible(inputs.isVisible);
    }

private:
    RuleConditionVariablePickerPane* m_pane;
};

} // namespace

RuleNodeEditorServices withStandardNodeEditorViews(RuleNodeEditorServices services,
                                                   RuleComponentViewServices viewServices,
                                                   RulePickerPaneServices pickerServices) {
    services.instanceEditor = [viewServices](RuleInstanceEditorInputs inputs) -> RuleNodeInstanceEditorView* {
        return new StandardInstanceEditor(viewServices, std::move(inputs));
    };
    services.blockPicker = [pickerServices](RuleNodeKind kind) -> RuleNodeBlockPickerView* {
        return new StandardBlockPicker(pickerServices, kind);
    };
    services.conditionPicker = [pickerServices]() -> RuleConditionVariablePickerView* {
        return new StandardConditionPicker(pickerServices);
    };
    return services;
}

} // namespace mivo
