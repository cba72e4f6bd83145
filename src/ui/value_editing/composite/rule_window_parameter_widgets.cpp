#include "ui/value_editing/composite/rule_window_parameter_widgets.h"

#include "ui/application_picker/rule_inline_application_picker.h"
#include "ui/controls/rule_inline_enum_picker.h"
#include "ui/controls/text/rule_inline_variable_picker.h"
#include "ui/value_editing/composite/rule_inline_titled_menu_button.h"
#include "ui/value_editing/rule_application_parameter_editors.h"
#include "ui/value_editing/rule_inline_control_widgets.h"
#include "ui/value_editing/rule_inline_variant_value_editor.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace mivo {

namespace {

using Context = RuleComponentEditorPresentationContext;
using Part = RuleComponentInlineEditorPart;

RuleWindowPositionInlineEditor positionEditor(const RuleParameterDefinition& parameter,
                                              const Context& context) {
    return {parameter.schema, context.binding(parameter)};
}

RuleWindowGeometryInlineEditor sizeEditor(const RuleParameterDefinition& parameter, const Context& context) {
    return {parameter.schema, context.binding(parameter)};
}

RuleApplicationPickerSettings applicationSettings(const RuleWindowTargetInlineEditor& editor) {
    RuleApplicationPickerSettings settings;
    settings.pickerID = editor.pickerID;
    settings.selectionTitle = editor.applicationTitle();
    settings.pickerParameterID = editor.pickerParameterID;
    settings.selection = editor.application();
    return settings;
}

RuleInlineVariableLabelConfiguration variableConfiguration(const RuleWindowTargetInlineEditor& editor) {
    RuleInlineVariableLabelConfiguration configuration;
    configuration.placeholder = QStringLiteral("Window");
    configuration.scope = editor.scope;
    configuration.supportsVariable = [editor](const RuleAvailableVariable& variable) {
        return editor.supportsVariable(variable);
    };
    return configuration;
}

} // namespace

RuleWindowTargetEditorWidget::RuleWindowTargetEditorWidget(const RuleWindowTargetInlineEditor& editor,
                                                           const RuleInlineControlServices& services,
                                                           QWidget* parent)
    : QWidget(parent)
    , m_editor(editor)
    , m_source(editor.target().source) {
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(4);
    auto* flow = new QHBoxLayout;
    flow->setContentsMargins(0, 0, 0, 0);
    flow->setSpacing(5);
    rows->addLayout(flow);
    m_sourcePicker = new RuleInlineEnumPicker(editor.sourcePicker(), editor.source());
    flow->addWidget(m_sourcePicker, 0, Qt::AlignVCenter);
    if (m_source == RuleWindowTargetSource::application) {
        m_application = makeApplicationPicker(applicationSettings(editor), services);
        if (m_application) {
            flow->addWidget(m_application, 0, Qt::AlignVCenter);
        }
    } else if (m_source == RuleWindowTargetSource::variable && services.clock && services.settings) {
        m_variable = new RuleInlineVariablePicker(*services.clock, *services.settings,
                                                  variableConfiguration(editor), editor.variable());
        flow->addWidget(m_variable, 0, Qt::AlignVCenter);
    }
    flow->addStretch();
    if (const auto scope = editor.scopePicker()) {
        m_scopePicker = new RuleInlineEnumPicker(*scope, editor.scopeSelection());
        rows->addWidget(m_scopePicker, 0, Qt::AlignLeft);
    }
}

void RuleWindowTargetEditorWidget::setEditor(const RuleWindowTargetInlineEditor& editor) {
    m_editor = editor;
    m_sourcePicker->setConfiguration(editor.sourcePicker());
    m_sourcePicker->refresh();
    if (m_application) {
        m_application->setSelectionTitle(editor.applicationTitle());
        m_application->sync();
    }
    if (m_variable) {
        m_variable->setConfiguration(variableConfiguration(editor));
        m_variable->refresh();
    }
    if (m_scopePicker) {
        if (const auto scope = editor.scopePicker()) {
            m_scopePicker->setConfiguration(*scope);
        }
        m_scopePicker->refresh();
    }
}

void RuleWindowTargetEditorWidget::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // After the sentence has finished building: the write rebuilds it.
    QMetaObject::invokeMethod(
        this, [this] { m_editor.normalizeScope(); }, Qt::QueuedConnection);
}

RuleWindowSizeEditorWidget::RuleWindowSizeEditorWidget(const RuleWindowGeometryInlineEditor& editor,
                                                       const RuleInlineControlServices& services,
                                                       QWidget* parent)
    : QWidget(parent)
    , m_width(new RuleInlineVariantValueItemEditor(
          editor.dimensionVariants(RuleWindowGeometryInlineEditor::width()), {}, services))
    , m_height(new RuleInlineVariantValueItemEditor(
          editor.dimensionVariants(RuleWindowGeometryInlineEditor::height()), {}, services)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    layout->addWidget(m_width, 0, Qt::AlignVCenter);
    layout->addWidget(m_height, 0, Qt::AlignVCenter);
}

void RuleWindowSizeEditorWidget::setEditor(const RuleWindowGeometryInlineEditor& editor) {
    m_width->update(editor.dimensionVariants(RuleWindowGeometryInlineEditor::width()));
    m_height->update(editor.dimensionVariants(RuleWindowGeometryInlineEditor::height()));
}

RuleWindowScreenMenuPickerWidget::RuleWindowScreenMenuPickerWidget(
    RuleValueBinding value, RuleWindowScreenCaptureCommands commands, const Screens& screens,
    RuleScreenRegionCaptureController* regionCapture, QWidget* parent)
    : QWidget(parent)
    , m_value(std::move(value))
    , m_commands(std::move(commands))
    , m_screens(screens)
    , m_regionCapture(regionCapture)
    , m_button(new RuleInlineTitledMenuButton(false)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_button);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    refresh();
}

void RuleWindowScreenMenuPickerWidget::setValue(RuleValueBinding value,
                                                RuleWindowScreenCaptureCommands commands) {
    m_value = std::move(value);
    m_commands = std::move(commands);
    refresh();
}

QList<FloatingContextMenuItem> RuleWindowScreenMenuPickerWidget::menuItems() const {
    return RuleWindowScreenInlinePicker::menuItems(
        m_value, RuleWindowScreenInlinePicker::screenOptions(m_screens), m_commands, m_regionCapture);
}

void RuleWindowScreenMenuPickerWidget::refresh() {
    const RuleComponentValue value = m_value.get();
    m_button->setTitle(RuleWindowScreenInlinePicker::selectedScreenTitle(
                           value, RuleWindowScreenInlinePicker::screenOptions(m_screens)),
                       RuleWindowScreenInlinePicker::showsSelection(value));
    m_button->setItems(menuItems());
    updateGeometry();
}

RuleInlinePartSlot makeWindowScreenSlot(const Part& part, const Context& context,
                                        const RuleInlineControlServices& services) {
    if (!part.parameter || !services.screens) {
        return {part, nullptr, {}};
    }
    const RuleParameterDefinition parameter = *part.parameter;
    const Screens* screens = services.screens;
    const RuleValueBinding value = context.binding(parameter);
    // The screens are read afresh whenever the sentence is rebuilt.
    auto* picker =
        new RuleInlineEnumPicker(RuleWindowScreenInlinePicker::pickerConfiguration(
                                     value.get(), RuleWindowScreenInlinePicker::screenOptions(*screens)),
                                 RuleWindowScreenInlinePicker::selection(value));
    return {part, picker, [picker, parameter, screens](const Context& fresh) {
                picker->setConfiguration(RuleWindowScreenInlinePicker::pickerConfiguration(
                    fresh.binding(parameter).get(), RuleWindowScreenInlinePicker::screenOptions(*screens)));
                picker->refresh();
            }};
}

RuleInlinePartSlot makeWindowPositionSlot(const Part& part, const Context& context,
                                          const RuleInlineControlServices&) {
    if (!part.parameter) {
        return {part, nullptr, {}};
    }
    const RuleParameterDefinition parameter = *part.parameter;
    const RuleWindowPositionInlineEditor editor = positionEditor(parameter, context);
    auto* picker = new RuleInlineEnumPicker(editor.pickerConfiguration(), editor.selection());
    return {part, picker, [picker, parameter](const Context& fresh) {
                picker->setConfiguration(positionEditor(parameter, fresh).pickerConfiguration());
                picker->refresh();
            }};
}

RuleInlinePartSlot makeWindowTargetSlot(const Part& part, const Context& context,
                                        const RuleInlineControlServices& services) {
    if (!part.parameter) {
        return {part, nullptr, {}};
    }
    const RuleParameterDefinition parameter = *part.parameter;
    auto* widget =
        new RuleWindowTargetEditorWidget(RuleWindowTargetInlineEditor::of(parameter, context), services);
    RuleInlinePartSlot slot{part, widget, [widget, parameter](const Context& fresh) {
                                widget->setEditor(RuleWindowTargetInlineEditor::of(parameter, fresh));
                            }};
    slot.keeps = [source = widget->source(), parameter](const Context& fresh) {
        return RuleWindowTargetInlineEditor::of(parameter, fresh).target().source == source;
    };
    return slot;
}

RuleInlinePartSlot makeWindowSizeSlot(const Part& part, const Context& context,
                                      const RuleInlineControlServices& services) {
    if (!part.parameter) {
        return {part, nullptr, {}};
    }
    const RuleParameterDefinition parameter = *part.parameter;
    auto* widget = new RuleWindowSizeEditorWidget(sizeEditor(parameter, context), services);
    return {part, widget, [widget, parameter](const Context& fresh) {
                widget->setEditor(sizeEditor(parameter, fresh));
            }};
}

} // namespace mivo
