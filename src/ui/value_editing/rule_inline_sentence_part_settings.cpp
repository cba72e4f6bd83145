#include "ui/value_editing/rule_inline_sentence_part_settings.h"

#include "model/configurations/rule_keyboard_input.h"
#include "model/presentation/rule_component_description.h"

namespace mivo {

QString textCompositionItemPlaceholder(const RuleParameterDefinition& parameter, int index) {
    if (index > 0 && parameter.additionalItemPlaceholder) {
        return *parameter.additionalItemPlaceholder;
    }
    return localizedParameterTitle(parameter);
}

std::optional<QString> textCompositionAddTitle(const RuleParameterDefinition& parameter,
                                               const RuleInlineVariantValueCollection& collection) {
    if (collection.itemIndices().isEmpty()) {
        return localizedParameterTitle(parameter);
    }
    return std::nullopt;
}

RuleInlineVariantValueCollection keyboardInputCollection(const RuleValueBinding& value) {
    return {RuleValueCardinality::multiple, value, RuleKeyboardInputItem::defaultComponentValue(),
            RuleKeyboardInputSequence::maximumItemCount, 1};
}

} // namespace mivo
