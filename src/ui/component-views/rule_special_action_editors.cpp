#include "ui/component-views/rule_special_action_editors.h"

#include "ui/component-views/rule_control_action_editor.h"
#include "ui/component-views/rule_set_custom_variable_action_editor.h"
#include "ui/component-views/rule_show_content_action_editor.h"
#include "ui/component-views/rule_wait_until_action_editor.h"
#include "widgets/environment/ui_environment.h"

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
    configuration.topPadding = -2;
    return new RuleSystemPermissionRequirementView(std::move(configuration), services.permissions);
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
