#pragma once

#include "model/configurations/rule_raw_values.h"
#include "model/document/rule_component_value.h"

#include <QString>
#include <optional>

namespace mivo {

/// Where a script action takes its script from.
enum class RuleScriptSourceMode {
    text, ///< the script typed into the rule
    file, ///< a script file on disk
};

template <> struct RuleRawValues<RuleScriptSourceMode> {
    static constexpr std::pair<RuleScriptSourceMode, const char*> cases[] = {
        {RuleScriptSourceMode::text, "text-script"},
        {RuleScriptSourceMode::file, "script-file"},
    };
};

/// The kind of script an action runs, fixed by the action; not stored. It decides the file
/// extension a script file must have: "applescript" or "sh".
enum class RuleScriptFileFormat { appleScript, shellScript };

/// What the script-file test found, in the order the checks run.
enum class RuleScriptFileStatus {
    valid,
    missingPath,    ///< empty after trimming and home expansion
    unavailable,    ///< nothing at the path, or a folder
    unreadable,     ///< a file the current user cannot read
    wrongExtension, ///< not the format's extension (tested before the file system)
};

/// The English message of a status for the format; none for `valid`.
std::optional<QString> message(RuleScriptFileStatus status, RuleScriptFileFormat format);

/// The "script" parameter of the script actions.
///
/// Stored as {"mode", "text", "filePath"}, both texts always written (even empty) and kept
/// exactly as stored. An unknown mode text reads as `text` with `hasValidMode` false and is
/// written back as "text-script".
struct RuleScriptSourceConfiguration {
    RuleScriptSourceMode mode = RuleScriptSourceMode::text;
    QString text;
    /// As stored; may start with "~".
    QString filePath;
    bool hasValidMode = true;

    /// Anything but a dictionary reads as the default record. Never fails.
    static RuleScriptSourceConfiguration fromComponentValue(const RuleComponentValue& value);
    RuleComponentValue componentValue() const;
    /// A valid mode, and a script that is not blank, or a file whose status is `valid`. Looks at
    /// the file system in file mode.
    bool isConfigured(RuleScriptFileFormat format) const;

    /// Checks a script file path: trims it and expands a leading "~" (`expandedUserPath`), then
    /// tests, in order, emptiness, the extension (case ignored), an absolute path naming an
    /// existing non-folder, and readability.
    /// Reads the file system at every call; blocking, but only metadata.
    static RuleScriptFileStatus fileStatus(const QString& path, RuleScriptFileFormat format);
    /// The message to show under a path field: none for a valid or an empty path, so an
    /// untouched field shows no error.
    static std::optional<QString> fileValidationMessage(RuleScriptFileFormat format, const QString& path);

    /// {"mode": "text-script", "text": "", "filePath": ""}: the catalogue's default for script
    /// parameters.
    static const RuleComponentValue& defaultComponentValue();

    friend bool operator==(const RuleScriptSourceConfiguration&,
                           const RuleScriptSourceConfiguration&) = default;
};

/// The "direction" parameter of the scroll action.
enum class RuleScrollDirection { up, down, left, right };

template <> struct RuleRawValues<RuleScrollDirection> {
    static constexpr std::pair<RuleScrollDirection, const char*> cases[] = {
        {RuleScrollDirection::up, "up"},
        {RuleScrollDirection::down, "down"},
        {RuleScrollDirection::left, "left"},
        {RuleScrollDirection::right, "right"},
    };
};

/// Exact, untrimmed match; any other text gives none.
inline std::optional<RuleScrollDirection> scrollDirectionFromRawValue(const QString& text) {
    return fromRawValue<RuleScrollDirection>(text);
}

} // namespace mivo
