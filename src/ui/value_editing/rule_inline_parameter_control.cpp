#include "ui/value_editing/rule_inline_parameter_control.h"

#include "model/presentation/rule_component_description.h"
#include "ui/value_editing/rule_component_value_adapters.h"

namespace mivo {

namespace {

using Control = RuleInlineParameterControl;
using Kind = RuleInlineParameterControl::Kind;
using Binding = RuleInlineParameterControl::Binding;

Control make(Kind kind, Binding binding, const RuleParameterDefinition& parameter) {
    Control control;
    control.kind = kind;
    control.binding = binding;
    control.title = localizedParameterTitle(parameter);
    return control;
}

Control displayControl(const RuleParameterDefinition& parameter,
                       const RuleComponentEditorPresentationContext& context,
                       std::optional<double> preferredWidth) {
    const RuleValueSchema& schema = parameter.schema;
    if (context.presentation.kind == RuleComponentKind::action && schema.valueType == RuleValueType::number &&
        schema.display != RuleValueDisplay::compactNumberField &&
        schema.display != RuleValueDisplay::numberCondition) {
        Control control = make(Kind::numericValue, Binding::value, parameter);
        control.showsVariableRangeInfo = true;
        return control;
    }
    if (!schema.options.isEmpty()) {
        Control control = make(Kind::enumPicker, Binding::text, parameter);
        if (std::optional<QString> title =
                optionSentenceTitle(schema, context.stringBinding(parameter, false).get())) {
            control.title = *title;
        }
        control.options = optionMenuOptions(schema);
        control.width = preferredWidth;
        if (!control.width && schema.display == RuleValueDisplay::compactMenu) {
            control.width = 84;
        }
        return control;
    }
    const auto withPlaceholder = [&](Kind kind, Binding binding) {
        Control control = make(kind, binding, parameter);
        control.placeholder = control.title;
        control.width = preferredWidth;
        return control;
    };
    switch (schema.display) {
    case RuleValueDisplay::compactNumberField: {
        Control control = make(Kind::valueEditor, Binding::value, parameter);
        control.width = preferredWidth;
        control.usesDefaultAsEmptyFallback = true;
        return control;
    }
    case RuleValueDisplay::folderPicker:
        return withPlaceholder(Kind::folderPicker, Binding::text);
    case RuleValueDisplay::monthDaysPicker: {
        Control control = make(Kind::monthDaysPicker, Binding::listText, parameter);
        control.width = preferredWidth;
        return control;
    }
    case RuleValueDisplay::modifierPicker:
        return make(Kind::modifierPicker, Binding::listText, parameter);
    case RuleValueDisplay::monthPicker:
        return withPlaceholder(Kind::monthPicker, Binding::listText);
    case RuleValueDisplay::scheduleBoundaryTime:
        return withPlaceholder(Kind::timePicker, Binding::text);
    case RuleValueDisplay::scheduleEndBoundaryTime: {
        Control control = withPlaceholder(Kind::timePicker, Binding::text);
        control.maximumHour = 24;
        return control;
    }
    case RuleValueDisplay::scheduleTime: {
        Control control = withPlaceholder(Kind::timePicker, Binding::text);
        control.placeholder.reset();
        return control;
    }
    case RuleValueDisplay::shortcut:
        return make(Kind::hotkeyRecorder, Binding::hotkey, parameter);
    case RuleValueDisplay::shortcutPicker:
        return withPlaceholder(Kind::shortcutPicker, Binding::text);
    case RuleValueDisplay::typedString:
        return withPlaceholder(Kind::typedString, Binding::text);
    case RuleValueDisplay::weekdayPicker:
        return withPlaceholder(Kind::weekdayPicker, Binding::listText);
    case RuleValueDisplay::yearlyDatesPicker: {
        Control control = make(Kind::yearlyDatesPicker, Binding::listText, parameter);
        control.width = preferredWidth;
        return control;
    }
    default: {
        Control control = make(Kind::valueEditor, Binding::value, parameter);
        control.width = preferredWidth;
        return control;
    }
    }
}

} // namespace

Control inlineValueControl(const RuleParameterDefinition& parameter,
                           const RuleComponentEditorPresentationContext& context,
                           std::optional<double> preferredWidth) {
    switch (parameter.schema.display) {
    case RuleValueDisplay::appPicker:
    case RuleValueDisplay::urlApplicationPicker:
        return make(Kind::application, Binding::none, parameter);
    case RuleValueDisplay::audioOutputDevicePicker: {
        Control control = make(Kind::audioOutputDevicePicker, Binding::value, parameter);
        control.placeholder = control.title;
        return control;
    }
    default:
        return displayControl(parameter, context, preferredWidth);
    }
}

Control inlineComponentControl(const RuleParameterDefinition& parameter,
                               const RuleComponentEditorPresentationContext& context) {
    switch (parameter.schema.display) {
    case RuleValueDisplay::applicationList:
        return make(Kind::applicationList, Binding::none, parameter);
    case RuleValueDisplay::openApplication:
        return make(Kind::openApplication, Binding::none, parameter);
    case RuleValueDisplay::appleScriptEditor:
    case RuleValueDisplay::shellScriptEditor:
        return make(Kind::scriptFile, Binding::none, parameter);
    case RuleValueDisplay::fileResource:
        return make(Kind::fileResource, Binding::none, parameter);
    case RuleValueDisplay::imageConversion:
        return make(Kind::imageConversion, Binding::value, parameter);
    case RuleValueDisplay::imageResize:
        return make(Kind::imageResize, Binding::value, parameter);
    case RuleValueDisplay::imageSource:
        return make(Kind::imageSource, Binding::none, parameter);
    case RuleValueDisplay::regionPosition:
    case RuleValueDisplay::regionSize:
    case RuleValueDisplay::pointTarget:
        return make(Kind::nothing, Binding::none, parameter);
    case RuleValueDisplay::screenPicker:
        return make(Kind::windowScreen, Binding::none, parameter);
    case RuleValueDisplay::windowPosition:
        return make(Kind::windowPosition, Binding::none, parameter);
    case RuleValueDisplay::windowSize:
        return make(Kind::windowSize, Binding::none, parameter);
    case RuleValueDisplay::windowTarget:
        return make(Kind::windowTarget, Binding::none, parameter);
    case RuleValueDisplay::captureTarget:
        return make(Kind::windowParameter, Binding::none, parameter);
    default:
        return inlineValueControl(parameter, context, std::nullopt);
    }
}

} // namespace mivo
