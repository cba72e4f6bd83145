#pragma once

#include "actions/images/rule_screen_region_capture_controller.h"
#include "model/document/rule_component_key.h"
#include "ui/value_editing/rule_component_inline_editor_part.h"
#include "ui/value_editing/rule_inline_variant_value_collection.h"

#include <QString>
#include <optional>

namespace mivo {

/// The placeholder of text-composition item `index`: the parameter's additional-item
/// placeholder from the second item on, else its localised title.
QString textCompositionItemPlaceholder(const RuleParameterDefinition& parameter, int index);
/// The add button of a text composition: titled with the parameter while no item shows.
std::optional<QString> textCompositionAddTitle(const RuleParameterDefinition& parameter,
                                               const RuleInlineVariantValueCollection& collection);

/// The steps of a keyboard input: 1 to 100 items, whatever the definition says, an empty text
/// step as the default item.
RuleInlineVariantValueCollection keyboardInputCollection(const RuleValueBinding& value);

} // namespace mivo
