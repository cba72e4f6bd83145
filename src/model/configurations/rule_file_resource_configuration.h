#pragma once

#include "model/configurations/rule_raw_values.h"
#include "model/document/rule_component_value.h"
#include "model/schema/rule_value_schema.h"
#include "model/variables/rule_variable_reference.h"

#include <optional>

namespace mivo {

enum class RuleFileResourceSource { selected, variable };

template <> struct RuleRawValues<RuleFileResourceSource> {
    static constexpr std::pair<RuleFileResourceSource, const char*> cases[] = {
        {RuleFileResourceSource::selected, "selected"},
        {RuleFileResourceSource::variable, "variable"},
    };
};

/// What a file parameter wants.
enum class RuleFileResourceRequirement { file, folder, fileOrFolder };

/// The requirement of a parameter whose schema is one of the three file-resource schemas;
/// none for any other schema (editors then offer files and folders).
std::optional<RuleFileResourceRequirement>
ruleFileResourceRequirementFromParameterSchema(const RuleValueSchema& parameterSchema);

/// The file or folder a file action works on: a path the user picked, or a variable that
/// holds one.
///
/// Stored as {"source", "path"? , reference keys?}. The source text is compared untrimmed; an
/// unknown or missing one reads as `selected` with `hasValidSource` false, and the next save
/// writes "selected".
struct RuleFileResourceConfiguration {
    RuleFileResourceSource source = RuleFileResourceSource::selected;
    /// As stored, not trimmed.
    QString path;
    /// Read and written whatever the source.
    std::optional<RuleVariableReference> variable;
    bool hasValidSource = true;

    /// Pass the null value for a parameter without a value: that reads as the default record
    /// (with a valid source). Never fails.
    static RuleFileResourceConfiguration fromComponentValue(const RuleComponentValue& value);
    RuleComponentValue componentValue() const;
    /// A valid source and, for `selected`, a path that is not blank; for `variable`, a reference.
    bool isConfigured() const;

    /// {"source": "selected"}: the catalogue's default for file and folder parameters.
    static const RuleComponentValue& defaultComponentValue();

    /// Whether a variable with this schema can supply the item a parameter wants: a file from a
    /// file or image path, a folder from a folder path, either from any of the four path
    /// schemas.
    static bool acceptsVariableSchema(const RuleValueSchema& schema, RuleFileResourceRequirement requirement);

    friend bool operator==(const RuleFileResourceConfiguration&,
                           const RuleFileResourceConfiguration&) = default;
};

/// What a file action does when the target name is taken.
enum class RuleFilesystemNameConflictPolicy { stopWithError, useNumberedName, useExisting };

template <> struct RuleRawValues<RuleFilesystemNameConflictPolicy> {
    static constexpr std::pair<RuleFilesystemNameConflictPolicy, const char*> cases[] = {
        {RuleFilesystemNameConflictPolicy::stopWithError, "stop-with-error"},
        {RuleFilesystemNameConflictPolicy::useNumberedName, "use-numbered-name"},
        {RuleFilesystemNameConflictPolicy::useExisting, "use-existing"},
    };
};

/// How the write-to-file action writes.
enum class RuleFileWritingMode { overwriteAllContents, appendToEnd };

template <> struct RuleRawValues<RuleFileWritingMode> {
    static constexpr std::pair<RuleFileWritingMode, const char*> cases[] = {
        {RuleFileWritingMode::overwriteAllContents, "overwrite-all-contents"},
        {RuleFileWritingMode::appendToEnd, "append-to-end"},
    };
};

} // namespace mivo
