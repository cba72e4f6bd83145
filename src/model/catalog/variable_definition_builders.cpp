#include "model/catalog/variable_definition_builders.h"

namespace mivo::detail {

RuleVariableDefinition definedVariable(const QString& key, const QString& title, const QString& description,
                                       const QString& conditionSubject, const RuleValueSchema& schema,
                                       bool isRequired, const std::optional<QString>& categoryTitle) {
    RuleVariableDefinition definition;
    definition.key = key;
    definition.title = title;
    definition.description = description;
    definition.conditionSubject = conditionSubject;
    definition.inlineSummary = standardVariableSummary();
    definition.valueType = schema.valueType;
    definition.schema = schema;
    definition.isRequired = isRequired;
    definition.categoryTitle = categoryTitle;
    definition.usage = RuleVariableUsage::reusableValue;
    return definition;
}

} // namespace mivo::detail
