#include "ui/component_views/rule_set_custom_variable_action_editor.h"

#include "model/configurations/rule_raw_values.h"
#include "model/presentation/referenced_variables.h"
#include "ui/component_views/rule_boolean_value_editor.h"
#include "ui/component_views/rule_condition_parameter_bindings.h"
#include "ui/component_views/rule_special_value_editors.h"
#include "ui/controls/rule_component_inline_flow.h"
#include "ui/controls/rule_inline_enum_picker.h"
#include "ui/controls/text/rule_inline_typed_string_field.h"
#include "ui/value_editing/rule_component_inline_description.h"
#include "ui/value_editing/rule_inline_part_widgets.h"

#include <QBoxLayout>
#include <map>
#include <vector>

namespace mivo {

namespace {

using Type = SetCustomVariableRuntimeConfiguration;

const QString kName = QStringLiteral("name");
const QString kType = QStringLiteral("type");
const QString kValue = QStringLiteral("value");
const QString kPayload = QStringLiteral("payload");

QString storedString(const RuleComponentInstance& instance, const QString& key) {
    const auto found = instance.configuration.values.find(key);
    if (found != instance.configuration.values.end() && found->second.asString()) {
        return *found->second.asString();
    }
    return {};
}

QList<RuleValueMenuOption> typeOptions() {
    QList<RuleValueMenuOption> options;
    for (const RuleValueOption& option : setCustomVariableOptions(allCases<Type>())) {
        options.append({option.key, option.title});
    }
    return options;
}

} // namespace

ValueBinding<QString> RuleSetCustomVariableEditing::nameBinding() const {
    const RuleInstanceBinding bound = instance;
    return {[bound] { return storedString(bound.get(), kName); },
            [bound](const QString& name) {
                RuleComponentInstance next = bound.get();
                next.configuration.values[kName] = RuleComponentValue::string(name);
                bound.set(std::move(next));
            }};
}

ValueBinding<QString> RuleSetCustomVariableEditing::typeBinding() const {
    const RuleSetCustomVariableEditing editing = *this;
    return {
        [editing] { return storedString(editing.instance.get(), kType); },
        [editing](const QString& chosen) {
            const std::optional<Type> type = fromRawValue<Type>(chosen);
            if (!type || *type == editing.currentType()) {
                return;
            }
            editing.undoGrouping.run(freshUndoGroupingKey(QStringLiteral("set-custom-variable.type")), [&] {
                RuleComponentInstance next = editing.instance.get();
                next.configuration.values[kType] = RuleComponentValue::string(chosen);
                editing.instance.set(std::move(next));
                editing.payloadBinding().set(*type == Type::boolean ? RuleComponentValue::boolean(false)
                                                                    : RuleComponentValue::null());
            });
        }};
}

RuleValueBinding RuleSetCustomVariableEditing::payloadBinding() const {
    const RuleInstanceBinding bound = instance;
    return {[bound] {
                const RuleComponentInstance current = bound.get();
                const auto found = current.configuration.values.find(kValue);
                if (found != current.configuration.values.end()) {
                    if (const auto* dictionary = found->second.asDictionary()) {
                        const auto payload = dictionary->find(kPayload);
                        if (payload != dictionary->end()) {
                            return payload->second;
                        }
                    }
                }
                return RuleComponentValue::null();
            },
            [bound](const RuleComponentValue& payload) {
                RuleComponentInstance next = bound.get();
                RuleComponentValue::Dictionary dictionary;
                const auto found = next.configuration.values.find(kValue);
                if (found != next.configuration.values.end() && found->second.asDictionary()) {
                    dictionary = *found->second.asDictionary();
                }
                dictionary[kPayload] = payload;
                next.configuration.values[kValue] = RuleComponentValue::dictionary(std::move(dictionary));
                bound.set(std::move(next));
            }};
}

Type RuleSetCustomVariableEditing::currentType() const {
    return fromRawValue<Type>(storedString(instance.get(), kType)).value_or(Type::text);
}

QString RuleSetCustomVariableEditing::typeTitle() const {
    return setCustomVariableOptions({currentType()}).first().localizedSentenceTitle();
}

QString customVariableNamePlaceholder(const RuleComponentDefinition& definition) {
    return definitionParameterTitle(definition, kName);
}

QString customVariableValuePlaceholder(const RuleComponentDefinition& definition) {
    return definitionParameterTitle(definition, kValue);
}

RuleSetCustomVariableActionEditor::RuleSetCustomVariableActionEditor(RuleSpecialActionEditorInputs inputs,
                                                                     QWidget* parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs)) {
    m_card = addSpecialEditorCard(*this, m_inputs);
    rebuild();
}

RuleSetCustomVariableEditing RuleSetCustomVariableActionEditor::editing() const {
    return {m_inputs.instance, environmentUndoGrouping(const_cast<RuleSetCustomVariableActionEditor*>(this))};
}

void RuleSetCustomVariableActionEditor::rebuild() {
    const RuleSetCustomVariableEditing editing = this->editing();
    m_shownType = editing.currentType();
    const QList<RuleComponentDescriptionSegment> segments = summarySegments(m_inputs.definition);
    const RuleValueBinding payload = editing.payloadBinding();
    const RuleVariableScope& scope = m_inputs.variableScope;

    auto* description = new QWidget;
    auto* flow = new RuleComponentInlineFlow(5, 4, description);
    // The controls of each parameter, placed where the summary names it.
    std::map<QString, std::vector<std::pair<QWidget*, RuleComponentSentencePieceFlags>>> controls;
    m_name = new RuleInlineTypedStringField(
        RuleInlineTypedStringSizing{customVariableNamePlaceholder(m_inputs.definition), std::nullopt, 58,
                                    std::nullopt, false},
        editing.nameBinding());
    controls[kName].push_back({m_name, {}});
    m_type = new RuleInlineEnumPicker({editing.typeTitle(), typeOptions(), std::nullopt, true, std::nullopt},
                                      editing.typeBinding());
    controls[kType].push_back({m_type, {}});

    const RuleInlineControlServices& services = m_inputs.services.inlineControls;
    const auto takeEditor = [&](const RuleInlineValueEditorWidget& editor) {
        m_value = editor.widget;
        if (editor.refresh) {
            m_refreshValue = [refresh = editor.refresh, payload] {
                refresh(payload);
            };
        }
    };
    m_refreshValue = {};
    m_image.reset();
    switch (m_shownType) {
    case Type::text:
        // The parameter's title, as the node's card shows a value not yet given.
        takeEditor(makeTextCompositionEditor(payload, scope,
                                             customVariableValuePlaceholder(m_inputs.definition), services));
        break;
    case Type::number:
        takeEditor(makeNumericEditor(payload, scope, QStringLiteral("Number"), services));
        break;
    case Type::boolean: {
        if (m_inputs.services.settings) {
            auto* editor = new RuleBooleanValueEditor(*m_inputs.services.clock, *m_inputs.services.settings,
                                                      payload, scope);
            m_refreshValue = [editor] {
                editor->refresh();
            };
            m_value = editor;
        } else {
            m_value = new RuleInlineInertChip(QStringLiteral("Boolean"));
        }
        break;
    }
    case Type::date:
    case Type::time:
    case Type::application: {
        const QString title = m_shownType == Type::date   ? QStringLiteral("Date")
                              : m_shownType == Type::time ? QStringLiteral("Time")
                                                          : QStringLiteral("Application");
        const RuleValueSchema& schema = m_shownType == Type::date   ? RuleValueSchema::date()
                                        : m_shownType == Type::time ? RuleValueSchema::time()
                                                                    : RuleValueSchema::application();
        takeEditor(makeValueEditorWidget(
            RuleComponentValueEditor{
                .schema = schema, .value = payload, .title = title, .variableScope = scope},
            services));
        if (!m_value) {
            m_value = new RuleInlineInertChip(title);
        }
        break;
    }
    case Type::image: {
        m_image =
            std::make_unique<RuleImageValueControls>(m_inputs.instance, m_inputs.definition.title, kValue,
                                                     payload, scope, QStringLiteral("the"), services);
        const QList<RuleInlinePartSlot>& imageSlots = m_image->partSlots();
        for (qsizetype i = 0; i + 1 < imageSlots.size(); ++i) {
            controls[kValue].push_back({imageSlots[i].widget, sentencePieceFlags(imageSlots[i].part)});
        }
        m_value = imageSlots.isEmpty() ? new QWidget : imageSlots.last().widget;
        break;
    }
    }
    controls[kValue].push_back({m_value, {}});

    // The card reads as the node's sentence does: the summary's words and its parameters in the
    // summary's order. Controls the summary does not name (a translation that failed to parse
    // falls back to the description) follow it in the order name, type, value.
    const auto addControls = [&](const QString& parameterID) {
        const auto found = controls.find(parameterID);
        if (found == controls.end()) {
            return;
        }
        for (const auto& [widget, flags] : found->second) {
            widget->setParent(description);
            flow->addPiece(widget, flags);
        }
        controls.erase(found);
    };
    for (const RuleComponentDescriptionSegment& segment : segments) {
        if (const QString* text = segment.asText()) {
            if (const QString words = text->trimmed(); !words.isEmpty()) {
                auto* label = new RuleInlineWordLabel(words);
                label->setParent(description);
                flow->addPiece(label);
            }
        } else if (const RuleParameterDefinition* parameter = segment.asParameter()) {
            addControls(parameter->id);
        }
    }
    for (const QString& parameterID : {kName, kType, kValue}) {
        addControls(parameterID);
    }
    m_card->setDescription(description);

    m_requirements = variableRequiredPermissions(&scope, m_inputs.definition,
                                                 m_inputs.instance.get().configuration.values);
    m_card->setFooter(makePermissionFooter(m_inputs.services, m_requirements), permissionFooterRaise);
}

void RuleSetCustomVariableActionEditor::refresh() {
    m_card->refresh();
    const RuleSetCustomVariableEditing editing = this->editing();
    const auto requirements = variableRequiredPermissions(&m_inputs.variableScope, m_inputs.definition,
                                                          m_inputs.instance.get().configuration.values);
    if (editing.currentType() != m_shownType || requirements != m_requirements ||
        (m_image && !m_image->refresh())) {
        rebuild();
        return;
    }
    m_name->refresh();
    m_type->setConfiguration({editing.typeTitle(), typeOptions(), std::nullopt, true, std::nullopt});
    m_type->refresh();
    if (m_refreshValue) {
        m_refreshValue();
    }
}

} // namespace mivo
