#include "ui/component-views/rule_pending_value_editors.h"

#include "ui/value-editing/rule_inline_part_widgets.h"

namespace mivo {

QWidget* makeTextCompositionEditor(const RuleValueBinding&, const RuleVariableScope&,
                                   const QString& placeholder) {
    return new RuleInlineInertChip(placeholder);
}

QWidget* makeNumericEditor(const RuleValueBinding&, const RuleVariableScope&, const QString& title) {
    return new RuleInlineInertChip(title);
}

QList<QWidget*> makeImageSourceControls(const RuleParameterDefinition& parameter, const RuleValueBinding&,
                                        const RuleVariableScope&, const QString&) {
    return {new RuleInlineInertChip(parameter.title)};
}

RuleParameterDefinition imageValueParameter(const QString& id) {
    RuleParameterDefinition parameter;
    parameter.id = id;
    parameter.title = QStringLiteral("Image");
    parameter.valueType = RuleValueType::dictionary;
    parameter.schema = RuleValueSchema::imageSource();
    parameter.isRequired = true;
    parameter.minimumItemCount = 1;
    return parameter;
}

} // namespace mivo
