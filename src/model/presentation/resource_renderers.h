#pragma once

#include "model/configurations/rule_script_source_configuration.h"
#include "model/document/rule_component_instance.h"
#include "model/presentation/value_renderers.h"
#include "shared/rule_shortcut_catalog_snapshot.h"

#include <QString>

// Renderers of parameters that name a resource: a file or folder, an application, a script,
// an image or image folder, and the value the set-custom-variable action stores. Selected
// applications and script files are looked up on disk at each call (metadata only), so a
// resource that has gone away is flagged before the rule runs.

namespace mivo {

/// A file or folder: its shortened path, or with `redactsText` only its kind ("File").
RuleRenderedParameter fileResourceDescription(const RuleValueSchema& parameterSchema,
                                              const RuleComponentValue& value,
                                              const RuleVariableLookup& scope, bool redactsText);

/// The application a file is opened with; a selected application whose file is gone is
/// unsupported.
RuleRenderedParameter openApplicationDescription(const RuleComponentValue& value,
                                                 const RuleVariableLookup& scope);

/// The application a URL is opened with.
RuleRenderedParameter urlApplicationDescription(const RuleComponentValue& value,
                                                const QString& parameterTitle);

/// "text script" or "script file" followed by the script's first words or the file.
RuleRenderedParameter scriptSourceDescription(const RuleComponentValue& value, const QString& parameterTitle,
                                              RuleScriptFileFormat format, bool redactsText);

/// A Shortcut chosen by name, checked against the list of the user's Shortcuts as last read:
/// a name the list lacks is unsupported; while the list is being read, or when it cannot be
/// read (always so where the system has no Shortcuts), the name stays configured with a note
/// saying so. With `redactsText` the name reads "Redacted".
RuleRenderedParameter shortcutDescription(const RuleComponentValue& value, const QString& parameterTitle,
                                          bool hasConfiguredValue, bool redactsText,
                                          const RuleShortcutCatalogSnapshot& shortcuts);

/// An image file, an Image Variable, or the sentence choosing an image from a folder, which
/// begins with `leadingWords`. An image file not chosen yet reads as `imageTitle` (the
/// parameter's own title, as its editor shows it). With `redactsText`, paths and typed name
/// filters read as the words "Image", "Folder" and "Name".
RuleRenderedParameter imageSourceDescription(const RuleComponentValue& value, const RuleVariableLookup& scope,
                                             const QString& leadingWords, bool redactsText,
                                             const QString& imageTitle = QStringLiteral("Image"));

/// The value the set-custom-variable action stores, by the instance's "type" entry.
/// `parameterTitle` ("Value to Store") stands for a value not yet given: no payload, or an empty
/// text (the drawer's text field shows the same placeholder).
RuleRenderedParameter customVariableValueDescription(const RuleComponentValue& value,
                                                     const RuleComponentInstance& instance,
                                                     const RuleVariableLookup& scope, bool redactsText,
                                                     const QString& parameterTitle);

} // namespace mivo
