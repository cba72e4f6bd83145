#include "ui/value_editing/composite/rule_script_source_editor.h"

#include "model/presentation/rule_component_description.h"
#include "ui/value_editing/composite/decoded_configuration.h"

namespace mivo {

namespace {

using Configuration = RuleScriptSourceConfiguration;

RuleScriptFileFormat scriptFormat(const RuleValueSchema& schema) {
    return schema.display == RuleValueDisplay::shellScriptEditor ? RuleScriptFileFormat::shellScript
                                                                 : RuleScriptFileFormat::appleScript;
}

} // namespace

ValueBinding<Configuration> scriptSourceConfiguration(const RuleValueBinding& value) {
    return decodedConfiguration<Configuration>(value);
}

RuleScriptSourceModePicker scriptSourceModePicker(const RuleParameterDefinition& parameter,
                                                  const RuleComponentEditorPresentationContext& context) {
    const auto configuration = scriptSourceConfiguration(context.binding(parameter));
    const bool isFile = configuration.get().mode == RuleScriptSourceMode::file;
    return {{isFile ? QStringLiteral("script file") : QStringLiteral("text script"),
             {{QStringLiteral("text-script"), QStringLiteral("Text script")},
              {QStringLiteral("script-file"), QStringLiteral("Script file")}},
             std::nullopt,
             true,
             std::nullopt},
            configurationOption<RuleScriptSourceMode>(
                configuration, [](const Configuration& current) { return current.mode; },
                [](Configuration& current, RuleScriptSourceMode mode) { current.mode = mode; })};
}

RuleScriptSourceValueEditor scriptFileValueEditor(const RuleParameterDefinition& parameter,
                                                  const RuleComponentEditorPresentationContext& context) {
    const auto configuration = scriptSourceConfiguration(context.binding(parameter));
    const RuleScriptFileFormat format = scriptFormat(parameter.schema);
    RuleScriptSourceValueEditor editor;
    editor.title = localizedParameterTitle(parameter);
    editor.languageTitle = format == RuleScriptFileFormat::shellScript ? QStringLiteral("Shell Script")
                                                                       : QStringLiteral("AppleScript");
    editor.fileOptions = RuleInlineFilePickerOptions::scriptFile(format);
    if (configuration.get().mode == RuleScriptSourceMode::file) {
        editor.kind = RuleScriptSourceValueEditor::Kind::file;
        editor.text = configurationMember<QString>(
            configuration, [](const Configuration& current) { return current.filePath; },
            [](Configuration& current, const QString& path) { current.filePath = path; });
    } else {
        editor.text = configurationMember<QString>(
            configuration, [](const Configuration& current) { return current.text; },
            [](Configuration& current, const QString& text) { current.text = text; });
    }
    return editor;
}

} // namespace mivo
