#include "ui/controls/rule_inline_file_picker_model.h"

#include "model/schema/value_formatting.h"
#include "shared/user_path.h"

#include <QFileInfo>

namespace mivo {

RuleInlineFilePickerOptions RuleInlineFilePickerOptions::folder(const QString& placeholder) {
    return {.placeholder = placeholder,
            .panelMessage = QStringLiteral("Choose a folder."),
            .selectionMode = RuleInlineFileSelectionMode::folder};
}

RuleInlineFilePickerOptions RuleInlineFilePickerOptions::scriptFile(RuleScriptFileFormat format) {
    const bool shell = format == RuleScriptFileFormat::shellScript;
    return {.placeholder = QStringLiteral("Enter or choose file"),
            .panelMessage =
                shell ? QStringLiteral("Choose a .sh file.") : QStringLiteral("Choose an .applescript file."),
            .selectionMode = RuleInlineFileSelectionMode::file,
            .nameFilters = {shell ? QStringLiteral("*.sh") : QStringLiteral("*.applescript")},
            .fileFormat = format};
}

namespace RuleInlineFilePickerPresentation {

namespace {
const QString emptyScriptPathHelp = QStringLiteral("Enter a script file path or choose a file.");
}

QString fieldText(const RuleInlineFilePickerOptions& options, const QString& path, bool isFocused) {
    if (isFocused) {
        return path;
    }
    return displayPathText(path, options.checksScriptFile() ? QString() : options.placeholder);
}

TextColor fieldTextColor(const RuleInlineFilePickerOptions& options, const QString& path, bool isFocused) {
    if (isFocused) {
        return TextColor::active;
    }
    if (options.checksScriptFile()) {
        switch (RuleScriptSourceConfiguration::fileStatus(path, *options.fileFormat)) {
        case RuleScriptFileStatus::valid:
            return TextColor::active;
        case RuleScriptFileStatus::missingPath:
            return TextColor::inactive;
        default:
            return TextColor::unresolved;
        }
    }
    return path.trimmed().isEmpty() ? TextColor::inactive : TextColor::active;
}

QString helpText(const RuleInlineFilePickerOptions& options, const QString& path) {
    const QString trimmed = path.trimmed();
    if (!options.checksScriptFile()) {
        return trimmed.isEmpty() ? options.placeholder : trimmed;
    }
    if (trimmed.isEmpty()) {
        return emptyScriptPathHelp;
    }
    if (const auto problem = warning(options, path)) {
        return trimmed + u'\n' + *problem;
    }
    return trimmed;
}

std::optional<QString> warning(const RuleInlineFilePickerOptions& options, const QString& path) {
    if (!options.checksScriptFile()) {
        return std::nullopt;
    }
    return RuleScriptSourceConfiguration::fileValidationMessage(*options.fileFormat, path);
}

QString buttonTitle(const RuleInlineFilePickerOptions& options) {
    switch (options.selectionMode) {
    case RuleInlineFileSelectionMode::file:
        return options.fileFormat ? QStringLiteral("Choose Script File") : QStringLiteral("Choose File");
    case RuleInlineFileSelectionMode::folder:
        return QStringLiteral("Choose Folder");
    case RuleInlineFileSelectionMode::fileOrFolder:
        return QStringLiteral("Choose File or Folder");
    }
    return QStringLiteral("Choose File");
}

QString controlType(RuleInlineFileSelectionMode mode) {
    return mode == RuleInlineFileSelectionMode::folder ? QStringLiteral("folder_picker")
                                                       : QStringLiteral("file_picker");
}

std::optional<QString> startingFolder(RuleInlineFileSelectionMode mode, const QString& path) {
    const QString expanded = expandedUserPath(path);
    if (expanded.isEmpty()) {
        return std::nullopt;
    }
    const QFileInfo info(expanded);
    switch (mode) {
    case RuleInlineFileSelectionMode::file:
        return info.path();
    case RuleInlineFileSelectionMode::folder:
        return expanded;
    case RuleInlineFileSelectionMode::fileOrFolder:
        return info.isDir() ? expanded : info.path();
    }
    return std::nullopt;
}

} // namespace RuleInlineFilePickerPresentation

} // namespace mivo
