#include "ui/value_editing/composite/rule_number_condition_editor.h"

#include "model/presentation/rule_number_condition_configuration.h"
#include "ui/value_editing/rule_component_value_adapters.h"

namespace mivo {

namespace {

using Part = RuleComponentInlineEditorPart;

} // namespace

QList<Part> numberConditionParts(const RuleParameterDefinition& parameter,
                                 const RuleComponentEditorPresentationContext& context) {
    const auto configuration =
        RuleNumberConditionConfiguration::make(parameter.schema, context.binding(parameter).get());
    if (!configuration) {
        return {Part::of(Part::Kind::component, parameter)};
    }
    QList<Part> parts{Part::of(Part::Kind::numberConditionOperator, parameter)};
    if (configuration->defaultOperatorKey != configuration->operatorKey) {
        Part number = Part::of(Part::Kind::numberConditionValue, parameter);
        number.field = configuration->valueField;
        parts.append(number);
        const std::optional<RuleValueUnit>& unit = configuration->valueField.schema.unit;
        if (unit && unit->symbol) {
            parts.append(Part::word(*unit->symbol));
        }
    }
    return parts;
}

std::optional<RuleInlineEnumPickerConfiguration>
RuleNumberConditionOperatorEditor::pickerConfiguration() const {
    const auto configuration = RuleNumberConditionConfiguration::make(schema, value.get());
    if (!configuration) {
        return std::nullopt;
    }
    return RuleInlineEnumPickerConfiguration{configuration->fieldSentenceTitle(),
                                             optionMenuOptions(configuration->operatorField.schema),
                                             std::nullopt, true, std::nullopt};
}

ValueBinding<QString> RuleNumberConditionOperatorEditor::selection() const {
    const auto initial = RuleNumberConditionConfiguration::make(schema, value.get());
    const QString initialKey = initial ? initial->operatorKey : QString();
    return {[schema = schema, value = value, initialKey] {
                const auto configuration = RuleNumberConditionConfiguration::make(schema, value.get());
                return configuration ? configuration->operatorKey : initialKey;
            },
            [schema = schema, value = value](const QString& key) {
                const RuleComponentValue current = value.get();
                const auto configuration = RuleNumberConditionConfiguration::make(schema, current);
                if (!configuration) {
                    return;
                }
                RuleComponentValue::Dictionary entries;
                if (const RuleComponentValue::Dictionary* stored = current.asDictionary()) {
                    entries = *stored;
                }
                entries[configuration->operatorField.id] = RuleComponentValue::string(key);
                if (configuration->defaultOperatorKey == key) {
                    entries.erase(configuration->valueField.id);
                }
                value.set(RuleComponentValue::dictionary(std::move(entries)));
            }};
}

} // namespace mivo
