#include "ui/component_views/rule_special_action_editors.h"

#include "ui/component_views/rule_control_action_editor.h"
#include "ui/component_views/rule_set_custom_variable_action_editor.h"
#include "ui/component_views/rule_show_content_action_editor.h"
#include "ui/component_views/rule_wait_until_action_editor.h"
#include "widgets/environment/ui_environment.h"

#include <QBoxLayout>
#include <QPointer>

namespace mivo {

RuleTextUndoGroupingAction environmentUndoGrouping(QWidget* widget) {
    QPointer<QWidget> guarded(widget);
    return RuleTextUndoGroupingAction([guarded](const QString& key, const std::function<void()>& body) {
        if (!guarded) {
            body();
            return;
        }
        UiEnvironment::of(guarded).value<RuleTextUndoGroupingKey>().run(key, body);
    });
}

QWidget* makePermissionFooter(const RuleComponentViewServices& services,
                              QList<RuleSystemPermissionRequirement> requirements) {
    if (!services.permissions.read) {
        return nullptr;
    }
    RuleSystemPermissionRequirementView::Configuration configuration;
    configuration.requirements = std::move(requirements);
    configuration.actionSpacing = 4;
    configuration.appliesHorizontalPadding = true;
    configuration.appliesBottomPadding = true;
    return new RuleSystemPermissionRequirementView(std::move(configuration), services.permissions);
}

QString definitionParameterTitle(const RuleComponentDefinition& definition, const QString& id) {
    for (const RuleParameterDefinition& parameter : definition.parameters) {
        if (parameter.id == id) {
            return localizedParameterTitle(parameter);
        }
    }
    return {};
}

RuleComponentInstanceItemView* addSpecialEditorCard(QWidget& host,
                                                    const RuleSpecialActionEditorInputs& inputs) {
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* card = new RuleComponentInstanceItemView(
        componentCardConfiguration(inputs.definition, QStringLiteral("arrow.up.right")),
        inputs.services.workspace, inputs.services.icons);
    layout->addWidget(card);
    return card;
}

std::unique_ptr<RuleInstanceEditorContent> makeSpecialActionEditor(RuleInstanceEditorRoute route,
                                                                   RuleSpecialActionEditorInputs inputs) {
    switch (route) {
    case RuleInstanceEditorRoute::waitUntilEditor:
        return std::make_unique<RuleWaitUntilActionEditor>(std::move(inputs));
    case RuleInstanceEditorRoute::showContentEditor:
        return std::make_unique<RuleShowContentActionEditor>(std::move(inputs));
    case RuleInstanceEditorRoute::setCustomVariableEditor:
        return std::make_unique<RuleSetCustomVariableActionEditor>(std::move(inputs));
    case RuleInstanceEditorRoute::controlRuleEditor:
        return std::make_unique<RuleControlActionEditor>(std::move(inputs));
    default:
        return nullptr;
    }
}

} // namespace mivo
