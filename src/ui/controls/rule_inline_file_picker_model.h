#pragma once

#include "model/configurations/rule_script_source_configuration.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace mivo {

enum class RuleInlineFileSelectionMode { file, folder, fileOrFolder };

/// What a file or folder picker is given by its builder.
struct RuleInlineFilePickerOptions {
    QString placeholder{};
    /// The dialog's title line.
    QString panelMessage{};
    RuleInlineFileSelectionMode selectionMode = RuleInlineFileSelectionMode::file;
    /// Name filters ("*.sh"); used only when choosing files, and only when not empty.
    QStringList nameFilters{};
    /// Set for a script file: the path is then checked and marked.
    std::optional<RuleScriptFileFormat> fileFormat{};

    /// Script-file checking is on for files of a given format.
    bool checksScriptFile() const {
        return selectionMode == RuleInlineFileSelectionMode::file && fileFormat.has_value();
    }
    /// The folder picker's options.
    static RuleInlineFilePickerOptions folder(const QString& placeholder);
    /// The script-file picker's options for a format ("Choose a .sh file.", "*.sh").
    static RuleInlineFilePickerOptions scriptFile(RuleScriptFileFormat format);
};

/// The texts and looks of a picker for its stored path, decided without widgets. Every path is
/// shown and stored as typed; checks read it trimmed with "~" expanded.
namespace RuleInlineFilePickerPresentation {

enum class TextColor { active, inactive, unresolved };

/// The field: the raw path while focused, else its short display form (or the fallback: nothing
/// for a script file, the placeholder otherwise).
QString fieldText(const RuleInlineFilePickerOptions& options, const QString& path, bool isFocused);
TextColor fieldTextColor(const RuleInlineFilePickerOptions& options, const QString& path, bool isFocused);
/// The tooltip: the trimmed path, and for a faulty script file the problem on a second line.
QString helpText(const RuleInlineFilePickerOptions& options, const QString& path);
/// The warning next to a faulty script file; none otherwise (an empty path included).
std::optional<QString> warning(const RuleInlineFilePickerOptions& options, const QString& path);
/// "Choose File", "Choose Script File", "Choose Folder" or "Choose File or Folder".
QString buttonTitle(const RuleInlineFilePickerOptions& options);
/// The control type reported with a pick: "folder_picker" or "file_picker".
QString controlType(RuleInlineFileSelectionMode mode);
/// The folder the dialog opens in for the stored path; none to leave it to the dialog.
std::optional<QString> startingFolder(RuleInlineFileSelectionMode mode, const QString& path);

} // namespace RuleInlineFilePickerPresentation

} // namespace mivo
