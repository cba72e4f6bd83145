#include "ui/component_views/rule_wait_until_action_editor.h"

#include "model/catalog/action_keys.h"
#include "model/catalog/rule_component_catalog.h"
#include "model/conditions/rule_condition_expression.h"
#include "model/presentation/wait_until_configuration.h"
#include "platform/clock.h"
#include "ui/component_views/rule_condition_parameter_bindings.h"
#include "ui/component_views/rule_picker_group_icon.h"
#include "ui/value_editing/rule_component_inline_description_view.h"

#include <QBoxLayout>

namespace mivo {

namespace {

const QString kTriggerNameKey = QStringLiteral("common.trigger-name");

void removeEntry(const RuleInstanceBinding& instance, const QString& key) {
    RuleComponentInstance next = instance.get();
    if (next.configuration.values.erase(key) > 0) {
        instance.set(std::move(next));
    }
}

} // namespace

RuleVariableScope RuleWaitUntilEditing::waitVariableScope() const {
    RuleVariableScope scope;
    for (const RuleAvailableVariable& variable : variableScope.commonVariables) {
        if (variable.reference.key != kTriggerNameKey) {
            scope.commonVariables.append(variable);
        }
    }
    return scope;
}

RuleVariableSelection RuleWaitUntilEditing::variableSelection() const {
    const RuleWaitUntilEditing editing = *this;
    return {[editing] {
                return variableReferenceFromConditionConfiguration(
                    editing.instance.get().configuration.values);
            },
            [editing](const std::optional<RuleVariableReference>& reference) {
                editing.undoGrouping.run(freshUndoGroupingKey(QStringLiteral("wait-until.variable")), [&] {
                    const std::optional<RuleScopedVariable> found =
                        reference ? editing.waitVariableScope().scopedVariable(*reference) : std::nullopt;
                    if (!found) {
                        editing.clearCondition();
                        return;
                    }
                    RuleComponentInstance next = editing.instance.get();
                    RuleWaitUntilConfiguration::selectVariable(found->variable, next.configuration.values,
                                                               *editing.clock);
                    editing.instance.set(std::move(next));
                });
            }};
}

RuleValueBinding RuleWaitUntilEditing::conditionValueBinding(const RuleParameterDefinition& parameter) const {
    std::optional<RuleComponentValue> operandDefault;
    if (const auto reference =
            variableReferenceFromConditionConfiguration(instance.get().configuration.values)) {
        if (const auto found = waitVariableScope().scopedVariable(*reference)) {
            operandDefault = defaultOperand(found->variable.schema, clock->now());
        }
    }
    return RuleConditionParameterBindings{instance, operandDefault, undoGrouping}.binding(parameter);
}

void RuleWaitUntilEditing::clearCondition() const {
    for (const char* key :
         {"variableSource", "variableKey", "producerNodeID", "producerInstanceID", "operator", "operand"}) {
        removeEntry(instance, QString::fromLatin1(key));
    }
}

QString waitUntilIconName(const RuleComponentCatalog& catalog) {
    const QString fallback = QStringLiteral("arrow.up.right");
    const RuleComponentDefinition* definition =
        catalog.definition(RuleComponentKey(ActionKeys::controlWaitUntil));
    if (!definition) {
        return fallback;
    }
    return RulePickerGroupIcon::systemImageName(*definition, fallback).value_or(fallback);
}

RuleWaitUntilActionEditor::RuleWaitUntilActionEditor(RuleSpecialActionEditorInputs inputs, QWidget* parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    RuleComponentInstanceItemConfiguration configuration;
    configuration.title = QStringLiteral("Wait Until");
    configuration.iconSystemName = waitUntilIconName(*m_inputs.services.catalog);
    m_card = new RuleComponentInstanceItemView(configuration, m_inputs.services.workspace,
                                               m_inputs.services.icons);
    layout->addWidget(m_card);
    rebuildSentence();
}

RuleWaitUntilEditing RuleWaitUntilActionEditor::editing() const {
    return {m_inputs.instance, m_inputs.variableScope, m_inputs.services.clock,
            environmentUndoGrouping(const_cast<RuleWaitUntilActionEditor*>(this))};
}

void RuleWaitUntilActionEditor::rebuildSentence() {
    const RuleWaitUntilEditing editing = this->editing();
    m_descriptor = RuleWaitUntilConfiguration::descriptionSegments(
        m_inputs.instance.get(), *m_inputs.services.catalog, m_inputs.services.clock->now());
    RuleComponentInlineDescriptionView::Inputs sentence;
    sentence.instance = m_inputs.instance;
    sentence.presentation = m_descriptor;
    sentence.pickerParameterID = m_inputs.pickerParameterID;
    sentence.variableScope = editing.waitVariableScope();
    sentence.services = m_inputs.services.inlineControls;
    sentence.valueBinding = [editing](const RuleParameterDefinition& parameter) {
        return editing.conditionValueBinding(parameter);
    };
    const QString variableID = RuleWaitUntilConfiguration::variableParameter().id;
    RuleComponentViewServices services = m_inputs.services;
    sentence.parameterEditor = [editing, variableID,
                                services](const RuleParameterDefinition& parameter) -> QWidget* {
        if (parameter.id != variableID || !services.settings) {
            return nullptr;
        }
        RuleInlineVariableLabelConfiguration configuration;
        configuration.placeholder = QStringLiteral("Variable");
        configuration.scope = editing.waitVariableScope();
        configuration.supportsVariable = [](const RuleAvailableVariable& variable) {
            return variable.reference.source == RuleVariableReference::Source::common;
        };
        return new RuleInlineVariablePicker(*services.clock, *services.settings, configuration,
                                            editing.variableSelection());
    };
    m_sentence = new RuleComponentInlineDescriptionView(std::move(sentence));
    m_card->setDescription(m_sentence);
    m_card->setFooter(makePermissionFooter(m_inputs.services, m_descriptor.requiredPermissions),
                      permissionFooterRaise);
}

void RuleWaitUntilActionEditor::refresh() {
    m_card->refresh();
    const RuleComponentPresentationDescriptor descriptor = RuleWaitUntilConfiguration::descriptionSegments(
        m_inputs.instance.get(), *m_inputs.services.catalog, m_inputs.services.clock->now());
    if (descriptor == m_descriptor && m_sentence) {
        m_sentence->rebuild();
        return;
    }
    rebuildSentence();
}

} // namespace mivo
