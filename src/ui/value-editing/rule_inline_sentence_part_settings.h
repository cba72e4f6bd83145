#pragma once

#include "model/document/rule_component_key.h"
#include "ui/value-editing/rule_component_inline_editor_part.h"
#include "ui/value-editing/rule_inline_variant_value_collection.h"

#include <QString>
#include <optional>

namespace mivo {

/// Why a region is captured: it only chooses the capture overlay's subtitle.
enum class RuleScreenRegionCapturePurpose { screenshot, ocr };

/// `ocr` for the text-recognition action, `screenshot` for every other component.
RuleScreenRegionCapturePurpose capturePurpose(const RuleComponentKey& key);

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
