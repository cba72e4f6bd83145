#pragma once

#include "model/configurations/rule_file_resource_configuration.h"
#include "model/configurations/rule_open_application_configuration.h"
#include "ui/value_editing/rule_component_parameter_bindings.h"
#include "ui/value_editing/rule_inline_value_variant.h"

namespace mivo {

// The variants of a file resource (a typed path or a path variable) and of the application that
// opens an item (the default one, a chosen one or a variable). Every binding decodes the stored
// value when read and, when written, changes one field of the decoded configuration and stores
// the whole configuration again; entries the configuration does not know are dropped then.

/// The file resource that `value` holds, written back whole.
ValueBinding<RuleFileResourceConfiguration> fileResourceConfiguration(const RuleValueBinding& value);
/// The application to open that `value` holds, written back whole.
ValueBinding<RuleOpenApplicationConfiguration> openApplicationConfiguration(const RuleValueBinding& value);

/// Files, folders, or either (also for a schema that is none of the built-in file resources).
RuleInlineFileSelectionMode fileResourceSelectionMode(const RuleValueSchema& schema);
/// Whether a variable can supply what `mode` asks for: file or image paths for files, folder
/// paths for folders, any of the four path kinds for either.
bool fileResourceSupportsVariable(const RuleAvailableVariable& variable, RuleInlineFileSelectionMode mode);

/// "selected" (a path field with an open panel) and "variable" (a path variable, whose folder
/// button chooses a path and returns to "selected"). Switching changes only the source, so the
/// other form's path or variable comes back when the user switches again.
RuleInlineVariantValueConfiguration
fileResourceValueVariants(const RuleParameterDefinition& parameter,
                          const RuleComponentEditorPresentationContext& context);
/// "default", "selected" (an application chip with recents) and "variable" (application
/// variables only).
RuleInlineVariantValueConfiguration
openApplicationValueVariants(const RuleParameterDefinition& parameter,
                             const RuleComponentEditorPresentationContext& context);

} // namespace mivo
