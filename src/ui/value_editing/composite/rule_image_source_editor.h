#pragma once

#include "model/configurations/rule_image_source_configuration.h"
#include "ui/controls/rule_inline_enum_picker.h"
#include "ui/value_editing/rule_component_inline_editor_part.h"
#include "ui/value_editing/rule_inline_value_variant.h"

namespace mivo {

// The editors of an image source: the source (an image file, an image in a folder, an image
// variable), and for a folder which image, its name filter and its type. Each binding decodes
// the stored value, changes its own fields and stores the whole configuration; the folder's
// settings and the paths survive switching the source.

/// The image source `value` holds, written back whole.
ValueBinding<RuleImageSourceConfiguration> imageSourceConfiguration(const RuleValueBinding& value);

/// A folder source: `leadText`, the selection, "image in", the folder, "whose name contains",
/// the name filter, "and type is", the type. Any other source: the source editor alone.
QList<RuleComponentInlineEditorPart> imageSourceParts(const RuleParameterDefinition& parameter,
                                                      const RuleComponentEditorPresentationContext& context,
                                                      const QString& leadText);

/// "image" (a file field for image types, with `placeholderTitle`), "folder" (a folder field)
/// and "variable" (image-file-path variables only). Choosing a form stores its source at once.
RuleInlineVariantValueConfiguration imageSourceValueVariants(const QString& placeholderTitle,
                                                             const RuleValueBinding& value,
                                                             const RuleVariableScope& variableScope);
/// The source editor of a parameter, its file form titled with the parameter.
RuleInlineVariantValueConfiguration
imageSourceValueEditor(const RuleParameterDefinition& parameter,
                       const RuleComponentEditorPresentationContext& context);
/// "any", "custom-text" (a name field) and "variable" (anything but lists and dictionaries);
/// the typed text stays stored while another form shows.
RuleInlineVariantValueConfiguration imageNameFilterVariants(const RuleValueBinding& value,
                                                            const RuleVariableScope& variableScope);

/// A picker of the source's options and the binding it writes through.
struct RuleImageSourcePicker {
    RuleInlineEnumPickerConfiguration configuration;
    ValueBinding<QString> selection;
};
/// Newest, oldest, first or last, titled in lower case.
RuleImageSourcePicker imageFolderSelectionPicker(const RuleValueBinding& value);
/// "Any" and the six formats, a divider after "Any".
RuleImageSourcePicker imageFolderTypePicker(const RuleValueBinding& value);

/// The image types an open panel accepts: every type the image readers take (Qt's and, where
/// libheif decodes it, HEIF).
QStringList imageFileContentTypes();

} // namespace mivo
