#include "model/catalog/action_definitions.h"

#include "model/configurations/rule_text_composition.h"

namespace mivo {

QList<RuleComponentDefinition> actionDefinitions(const RuleCatalogContext& context) {
    QList<RuleComponentDefinition> definitions;
    definitions.reserve(kBuiltInActionCount);
    appendBrowserIntegrationActions(definitions);
    appendFlowControlActions(definitions);
    appendClipboardActions(definitions);
    appendFeedbackActions(definitions);
    appendTextProcessingActions(definitions);
    appendVariableScriptingActions(definitions);
    appendFileFolderActions(definitions);
    appendWebActions(definitions);
    appendDesktopSpaceActions(definitions);
    appendSystemControlActions(definitions, context);
    appendKeyboardMouseActions(definitions);
    appendApplicationWindowActions(definitions);
    appendImageCaptureActions(definitions);
    Q_ASSERT(definitions.size() == kBuiltInActionCount);
    return definitions;
}

RuleComponentDefinition definedAction(const RuleComponentCategory& category, qint64 sortOrder,
                                      const RuleDefinitionTexts& texts,
                                      QList<RuleParameterDefinition> parameters,
                                      QList<RuleSystemPermissionRequirement> permissions) {
    RuleComponentDefinition definition =
        definedComponent(RuleComponentKind::action, category, sortOrder, texts);
    definition.parameters = std::move(parameters);
    definition.requiredPermissions = std::move(permissions);
    return definition;
}

RuleParameterDefinition withDefaultValue(RuleParameterDefinition parameter, RuleComponentValue value) {
    parameter.defaultValue = std::move(value);
    return parameter;
}

RuleParameterDefinition textCompositionParameter(const QString& id, const QString& title,
                                                 RuleValueCardinality cardinality) {
    return withDefaultValue(
        definedParameter(id, title, RuleValueSchema::textOrVariableSource(cardinality), true),
        RuleTextComposition::defaultComponentValue());
}

} // namespace mivo
