#pragma once

#include "model/configurations/rule_script_source_configuration.h"
#include "ui/controls/rule_inline_enum_picker.h"
#include "ui/controls/rule_inline_file_picker_model.h"
#include "ui/value_editing/rule_component_parameter_bindings.h"

namespace mivo {

/// The script source a parameter holds, stored whole ("mode", "text" and "filePath") on every
/// write.
ValueBinding<RuleScriptSourceConfiguration> scriptSourceConfiguration(const RuleValueBinding& value);

/// The mode picker: "text script" or "script file". Switching writes only the mode, so the
/// other mode's script or path comes back when the user switches again.
struct RuleScriptSourceModePicker {
    RuleInlineEnumPickerConfiguration configuration;
    ValueBinding<QString> selection;
};
RuleScriptSourceModePicker scriptSourceModePicker(const RuleParameterDefinition& parameter,
                                                  const RuleComponentEditorPresentationContext& context);

/// The value editor of the current mode: the inline script editor, or a script-file picker.
/// Either writes the current mode with its change, so an unknown stored mode becomes
/// "text-script" at the first edit.
struct RuleScriptSourceValueEditor {
    enum class Kind { script, file };
    Kind kind = Kind::script;
    /// The script editor's title (the parameter's) and language ("Shell Script", "AppleScript").
    QString title;
    QString languageTitle;
    RuleInlineFilePickerOptions fileOptions;
    /// The script text, or the file path.
    ValueBinding<QString> text;
};
RuleScriptSourceValueEditor scriptFileValueEditor(const RuleParameterDefinition& parameter,
                                                  const RuleComponentEditorPresentationContext& context);

} // namespace mivo
