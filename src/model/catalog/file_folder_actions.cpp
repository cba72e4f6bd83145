#include "model/catalog/action_definitions.h"
#include "model/catalog/action_keys.h"
#include "model/configurations/rule_file_resource_configuration.h"
#include "model/configurations/rule_open_application_configuration.h"
#include "model/configurations/rule_text_composition.h"

namespace mivo {

using namespace Qt::StringLiterals;

namespace {

/// A file, a folder or either, chosen in the editor or taken from a variable; `schema` is
/// one of the three file-resource schemas.
RuleParameterDefinition fileResourceParameter(const QString& id, const QString& title,
                                              const RuleValueSchema& schema) {
    return withDefaultValue(definedParameter(id, title, schema, true),
                            RuleFileResourceConfiguration::defaultComponentValue());
}

/// A name or text made of literal text and variables.
RuleParameterDefinition composedTextParameter(const QString& id, const QString& title) {
    return withDefaultValue(definedParameter(id, title, RuleValueSchema::stringComposition(), true),
                            RuleTextComposition::defaultComponentValue());
}

/// What to do when the target name is taken; the third choice, using the existing item, is
/// offered only where the caller names it.
RuleParameterDefinition nameConflictParameter(const QString& id,
                                              const std::optional<QString>& useExistingTitle) {
    QList<RuleValueOption> options{
        {rawValue(RuleFilesystemNameConflictPolicy::stopWithError), u"Stop this flow with an error"_s,
         std::nullopt, std::nullopt},
        {rawValue(RuleFilesystemNameConflictPolicy::useNumberedName), u"Use a Numbered Name"_s, std::nullopt,
         std::nullopt},
    };
    if (useExistingTitle) {
        options.append({rawValue(RuleFilesystemNameConflictPolicy::useExisting), *useExistingTitle,
                        std::nullopt, std::nullopt});
    }
    const RuleValueSchema schema(RuleValueSchema::Init{.valueType = RuleValueType::string,
                                                       .options = std::move(options),
                                                       .operators = QList<RuleValueOperator>{},
                                                       .display = RuleValueDisplay::compactMenu});
    return withDefaultValue(
        definedParameter(id, u"If the Name Already Exists"_s, schema, true),
        RuleComponentValue::string(rawValue(RuleFilesystemNameConflictPolicy::useNumberedName)));
}

RuleParameterDefinition writingModeParameter() {
    const RuleValueSchema schema(RuleValueSchema::Init{
        .valueType = RuleValueType::string,
        .options = {{rawValue(RuleFileWritingMode::overwriteAllContents), u"Overwrite All File Contents"_s,
                     std::nullopt, u"overwriting all file contents"_s},
                    {rawValue(RuleFileWritingMode::appendToEnd), u"Append to the End"_s, std::nullopt,
                     u"appending to the end"_s}},
        .operators = QList<RuleValueOperator>{},
        .display = RuleValueDisplay::compactMenu});
    return withDefaultValue(definedParameter(u"writingMode"_s, u"Writing"_s, schema, true),
                            RuleComponentValue::string(rawValue(RuleFileWritingMode::overwriteAllContents)));
}

RuleParameterDefinition fileOrFolderParameter() {
    return fileResourceParameter(u"fileOrFolder"_s, u"File or Folder"_s,
                                 RuleValueSchema::fileOrFolderResource());
}

RuleParameterDefinition fileParameter() {
    return fileResourceParameter(u"file"_s, u"File"_s, RuleValueSchema::fileResource());
}

RuleParameterDefinition parentFolderParameter() {
    return fileResourceParameter(u"parentFolder"_s, u"Parent Folder"_s, RuleValueSchema::folderResource());
}

RuleParameterDefinition destinationFolderParameter() {
    return fileResourceParameter(u"destinationFolder"_s, u"Destination Folder"_s,
                                 RuleValueSchema::folderResource());
}

} // namespace

void appendFileFolderActions(QList<RuleComponentDefinition>& definitions) {
    const RuleComponentCategory files = RuleCategories::files();
    const QString nameConflict = u"nameConflict"_s;
    definitions.append(definedAction(
        files, 1,
        {ActionKeys::fileOpen,
         u"Open File or Folder"_s,
         u"Open a file or folder with the default application, a selected application, or an Application Variable."_s,
         u"Open {fileOrFolder} with {openWith}"_s,
         {u"file"_s, u"folder"_s, u"open"_s, u"application"_s, u"finder"_s, u"variable"_s}},
        {fileOrFolderParameter(),
         withDefaultValue(
             definedParameter(u"openWith"_s, u"Open With"_s, RuleValueSchema::openApplication(), true),
             RuleOpenApplicationConfiguration::defaultComponentValue())}));
    definitions.append(definedAction(
        files, 2,
        {ActionKeys::fileReveal,
         u"Reveal File or Folder in File Manager"_s,
         u"Reveal a file or folder in its containing folder in the file manager without opening the item."_s,
         u"Reveal {fileOrFolder} in the file manager"_s,
         {u"file"_s, u"folder"_s, u"reveal"_s, u"show"_s, u"finder"_s, u"location"_s, u"variable"_s}},
        {fileOrFolderParameter()}));
    definitions.append(definedAction(
        files, 4,
        {ActionKeys::folderCreate,
         u"Create Folder"_s,
         u"Create a named folder inside a selected folder or Folder Variable."_s,
         u"Create folder {name} in {parentFolder}, and {nameConflict} if the name already exists"_s,
         {u"folder"_s, u"directory"_s, u"create"_s, u"new"_s, u"variable"_s}},
        {parentFolderParameter(), composedTextParameter(u"name"_s, u"Name"_s),
         nameConflictParameter(nameConflict, u"Use the Existing Folder"_s)}));
    definitions.append(definedAction(
        files, 5,
        {ActionKeys::fileCreate,
         u"Create File"_s,
         u"Create an empty named file inside a selected folder or Folder Variable."_s,
         u"Create file {name} in {parentFolder}, and {nameConflict} if the name already exists"_s,
         {u"file"_s, u"create"_s, u"new"_s, u"empty"_s, u"variable"_s}},
        {parentFolderParameter(), composedTextParameter(u"name"_s, u"Name"_s),
         nameConflictParameter(nameConflict, u"Use the Existing File"_s)}));
    definitions.append(definedAction(
        files, 6,
        {ActionKeys::fileWrite,
         u"Write to File"_s,
         u"Write custom text or a Text Variable to an existing file by replacing its contents or appending to the end."_s,
         u"Write {content} to {file} by {writingMode}"_s,
         {u"file"_s, u"write"_s, u"append"_s, u"overwrite"_s, u"text"_s, u"variable"_s}},
        {fileParameter(), composedTextParameter(u"content"_s, u"Text"_s), writingModeParameter()}));
    definitions.append(definedAction(
        files, 3,
        {ActionKeys::fileReadText,
         u"Read Text File"_s,
         u"Read text from a UTF-8 or UTF-16 file up to 1 MB."_s,
         u"Read text from {file}, up to 1 MB"_s,
         {u"file"_s, u"read"_s, u"text"_s, u"contents"_s, u"UTF-8"_s, u"UTF-16"_s, u"variable"_s}},
        {fileParameter()}));
    definitions.append(definedAction(
        files, 8,
        {ActionKeys::fileMove,
         u"Move File or Folder"_s,
         u"Move a file or folder into a selected destination folder."_s,
         u"Move {fileOrFolder} to {destinationFolder}, and {nameConflict} if the name already exists"_s,
         {u"file"_s, u"folder"_s, u"move"_s, u"destination"_s, u"variable"_s}},
        {fileOrFolderParameter(), destinationFolderParameter(),
         nameConflictParameter(nameConflict, std::nullopt)}));
    definitions.append(
        definedAction(files, 9,
                      {ActionKeys::fileRename,
                       u"Rename File or Folder"_s,
                       u"Rename a file or folder without changing its parent folder."_s,
                       u"Rename {fileOrFolder} to {newName}, and {nameConflict} if the name already exists"_s,
                       {u"file"_s, u"folder"_s, u"rename"_s, u"name"_s, u"variable"_s}},
                      {fileOrFolderParameter(), composedTextParameter(u"newName"_s, u"New Name"_s),
                       nameConflictParameter(nameConflict, std::nullopt)}));
    definitions.append(definedAction(
        files, 7,
        {ActionKeys::fileCopy,
         u"Copy File"_s,
         u"Copy one file into a selected destination folder without replacing an existing file."_s,
         u"Copy {file} to {destinationFolder}, and {nameConflict} if the name already exists"_s,
         {u"file"_s, u"copy"_s, u"duplicate"_s, u"destination"_s, u"variable"_s}},
        {fileParameter(), destinationFolderParameter(), nameConflictParameter(nameConflict, std::nullopt)}));
    definitions.append(
        definedAction(files, 10,
                      {ActionKeys::fileTrash,
                       u"Trash File or Folder"_s,
                       u"Move a selected file or folder to the system Trash."_s,
                       u"Move {fileOrFolder} to Trash"_s,
                       {u"file"_s, u"folder"_s, u"trash"_s, u"delete"_s, u"remove"_s, u"variable"_s}},
                      {fileOrFolderParameter()}));
}

} // namespace mivo
