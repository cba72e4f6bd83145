#include "ui/component_views/rule_component_editor_roots.h"

#include <QBoxLayout>

namespace mivo {

RuleComponentInstanceEditorRootView::RuleComponentInstanceEditorRootView(
    const RuleComponentViewServices& services, RuleComponentInstanceEditorInputs inputs, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_editor = new RuleComponentInstanceEditorView(services, std::move(inputs), this);
    layout->addWidget(m_editor);
}

void RuleComponentInstanceEditorRootView::setInputs(RuleComponentInstanceEditorInputs inputs) {
    m_editor->setInputs(std::move(inputs));
}

void RuleComponentInstanceEditorRootView::refresh() { m_editor->refresh(); }

RuleComponentInstanceEditorInputs
RuleComponentInstanceEditorRootView::constantInputs(RuleNodeKind nodeKind, RuleVariableScope scope,
                                                    RuleComponentInstance instance) {
    RuleComponentInstanceEditorInputs inputs;
    inputs.nodeKind = nodeKind;
    inputs.variableScope = std::move(scope);
    inputs.instance = {[instance] { return instance; },
                       [](const RuleComponentInstance&) {
                       }};
    inputs.triggerPickerParameterID = {[] { return std::optional<QString>(); },
                                       [](const std::optional<QString>&) {
                                       }};
    return inputs;
}

RuleBlockPreviewRootView::RuleBlockPreviewRootView(const RuleComponentViewServices& services,
                                                   RuleComponentInstance instance,
                                                   RuleComponentPreviewPresentation presentation,
                                                   QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_preview =
        new RuleSelectedBlockPreviewView(*services.clock, std::move(instance), std::move(presentation), this);
    layout->addWidget(m_preview);
}

void RuleBlockPreviewRootView::setPreview(RuleComponentInstance instance,
                                          RuleComponentPreviewPresentation presentation) {
    m_preview->setPreview(std::move(instance), std::move(presentation));
}

} // namespace mivo
