#pragma once

#include "ui/value_editing/composite/rule_numeric_value_editor.h"
#include "ui/value_editing/rule_component_value_editor.h"

#include <variant>

namespace mivo {

// The settings dictionaries of an image conversion (the format) and an image resize (the mode,
// then a maximum width and height or a scale). Each field is edited on its own: a write stores
// that one entry and keeps the others, so the fields not shown keep their stored entries.

/// One piece of an image settings editor, in flow order.
using RuleImageSettingsItem = std::variant<QString, RuleComponentValueEditor, RuleNumericValueEditor>;

/// The format menu alone. It offers only the formats the image writer can write here
/// (`writableFormats`, as `writableImageFormats` names them: "png", "jpeg", "heic", ...),
/// and the stored format whatever it is, so that a rule made elsewhere still reads as it is.
QList<RuleImageSettingsItem> imageConversionEditorItems(const RuleValueBinding& value,
                                                        const QList<QByteArray>& writableFormats);
/// The mode menu; in percentage mode the scale, else "width", the maximum width, "px and
/// height", the maximum height and "px". The mode is read afresh from `value`.
QList<RuleImageSettingsItem> imageResizeEditorItems(const RuleValueBinding& value,
                                                    const RuleVariableScope& variableScope);

} // namespace mivo
