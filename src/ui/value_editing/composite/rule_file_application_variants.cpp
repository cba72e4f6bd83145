#include "ui/value_editing/composite/rule_file_application_variants.h"

#include "model/schema/value_formatting.h"
#include "ui/value_editing/composite/decoded_configuration.h"

namespace mivo {

namespace {

using FileConfiguration = RuleFileResourceConfiguration;
using ApplicationConfiguration = RuleOpenApplicationConfiguration;

struct FileResourceTexts {
    QString selectedTitle;
    QString placeholder;
    QString panelMessage;
    QString variableTitle;
};

FileResourceTexts fileResourceTexts(RuleInlineFileSelectionMode mode) {
    switch (mode) {
    case RuleInlineFileSelectionMode::file:
        return {QStringLiteral("Enter File Path"), QStringLiteral("File Path"),
                QStringLiteral("Choose a file."), QStringLiteral("File Variable")};
    case RuleInlineFileSelectionMode::folder:
        return {QStringLiteral("Enter Folder Path"), QStringLiteral("Folder Path"),
                QStringLiteral("Choose a folder."), QStringLiteral("Folder Variable")};
    case RuleInlineFileSelectionMode::fileOrFolder:
        break;
    }
    return {QStringLiteral("Enter File or Folder Path"), QStringLiteral("File or Folder Path"),
            QStringLiteral("Choose a file or folder."), QStringLiteral("File or Folder Variable")};
}

RuleFileResourceRequirement requirement(RuleInlineFileSelectionMode mode) {
    switch (mode) {
    case RuleInlineFileSelectionMode::file:
        return RuleFileResourceRequirement::file;
    case RuleInlineFileSelectionMode::folder:
        return RuleFileResourceRequirement::folder;
    case RuleInlineFileSelectionMode::fileOrFolder:
        break;
    }
    return RuleFileResourceRequirement::fileOrFolder;
}

} // namespace

ValueBinding<FileConfiguration> fileResourceConfiguration(const RuleValueBinding& value) {
    return decodedConfiguration<FileConfiguration>(value);
}

ValueBinding<ApplicationConfiguration> openApplicationConfiguration(const RuleValueBinding& value) {
    return decodedConfiguration<ApplicationConfiguration>(value);
}

RuleInlineFileSelectionMode fileResourceSelectionMode(const RuleValueSchema& schema) {
    switch (ruleFileResourceRequirementFromParameterSchema(schema).value_or(
        RuleFileResourceRequirement::fileOrFolder)) {
    case RuleFileResourceRequirement::file:
        return RuleInlineFileSelectionMode::file;
    case RuleFileResourceRequirement::folder:
        return RuleInlineFileSelectionMode::folder;
    case RuleFileResourceRequirement::fileOrFolder:
        break;
    }
    return RuleInlineFileSelectionMode::fileOrFolder;
}

bool fileResourceSupportsVariable(const RuleAvailableVariable& variable, RuleInlineFileSelectionMode mode) {
    return FileConfiguration::acceptsVariableSchema(variable.schema, requirement(mode));
}

RuleInlineVariantValueConfiguration
fileResourceValueVariants(const RuleParameterDefinition& parameter,
                          const RuleComponentEditorPresentationContext& context) {
    const auto configuration = fileResourceConfiguration(context.binding(parameter));
    const RuleInlineFileSelectionMode mode = fileResourceSelectionMode(parameter.schema);
    const FileResourceTexts texts = fileResourceTexts(mode);

    const RuleInlineValueVariant::FileSystemEditor pathEditor{
        .placeholder = texts.placeholder,
        .path = configurationMember<QString>(
            configuration, [](const FileConfiguration& current) { return current.path; },
            [](FileConfiguration& current, const QString& path) { current.path = path; }),
        .selectionMode = mode,
        .allowedContentTypes = {},
        .message = texts.panelMessage,
    };
    RuleInlineValueVariant::VariableEditor variableEditor{
        .placeholder = texts.variableTitle,
        .scope = context.variableScope,
        .selection = configurationMember<std::optional<RuleVariableReference>>(
            configuration, [](const FileConfiguration& current) { return current.variable; },
            [](FileConfiguration& current, const std::optional<RuleVariableReference>& variable) {
                current.variable = variable;
            }),
        .supportsVariable =
            [mode](const RuleAvailableVariable& variable) {
                return fileResourceSupportsVariable(variable, mode);
            },
        .selectionInfo = {},
        .fileSystemReplacement = std::make_shared<const RuleInlineValueVariant::FileSystemReplacement>(
            RuleInlineValueVariant::FileSystemReplacement{QStringLiteral("selected"), pathEditor}),
    };
    const auto selection = configurationOption<RuleFileResourceSource>(
        configuration, [](const FileConfiguration& current) { return current.source; },
        [](FileConfiguration& current, RuleFileResourceSource source) { current.source = source; });
    return {{{QStringLiteral("selected"), texts.selectedTitle, pathEditor},
             {QStringLiteral("variable"), texts.variableTitle, std::move(variableEditor)}},
            selection};
}

RuleInlineVariantValueConfiguration
openApplicationValueVariants(const RuleParameterDefinition& parameter,
                             const RuleComponentEditorPresentationContext& context) {
    const auto configuration = openApplicationConfiguration(context.binding(parameter));
    const ApplicationConfiguration current = configuration.get();
    const QString applicationTitle = QStringLiteral("Application");
    const QString variableTitle = QStringLiteral("Application Variable");
    RuleInlineValueVariant::ApplicationEditor applicationEditor{
        .pickerID = context.instance.get().id.toString(QUuid::WithoutBraces).toUpper() + u':' + parameter.id +
                    QStringLiteral(":application"),
        .selectionTitle = current.application ? applicationDisplayName(*current.application, applicationTitle)
                                              : applicationTitle,
        .pickerParameterID = context.pickerParameterID,
        .selection = configurationMember<std::optional<RuleApplicationReference>>(
            configuration, [](const ApplicationConfiguration& stored) { return stored.application; },
            [](ApplicationConfiguration& stored, const std::optional<RuleApplicationReference>& application) {
                stored.application = application;
            }),
        .showsRecents = true,
        .mode = RuleApplicationPickerMode::openingApplication,
    };
    RuleInlineValueVariant::VariableEditor variableEditor{
        .placeholder = variableTitle,
        .scope = context.variableScope,
        .selection = configurationMember<std::optional<RuleVariableReference>>(
            configuration, [](const ApplicationConfiguration& stored) { return stored.variable; },
            [](ApplicationConfiguration& stored, const std::optional<RuleVariableReference>& variable) {
                stored.variable = variable;
            }),
        .supportsVariable =
            [](const RuleAvailableVariable& variable) {
                return variable.schema == RuleValueSchema::application();
            },
        .selectionInfo = {},
        .fileSystemReplacement = nullptr,
    };
    const auto selection = configurationOption<RuleOpenApplicationSource>(
        configuration, [](const ApplicationConfiguration& stored) { return stored.source; },
        [](ApplicationConfiguration& stored, RuleOpenApplicationSource source) { stored.source = source; });
    const QString defaultTitle = QStringLiteral("Default Application");
    return {
        {{QStringLiteral("default"), defaultTitle, RuleInlineValueVariant::LabelEditor{defaultTitle}},
         {QStringLiteral("selected"), QStringLiteral("Selected Application"), std::move(applicationEditor)},
         {QStringLiteral("variable"), variableTitle, std::move(variableEditor)}},
        selection};
}

} // namespace mivo
