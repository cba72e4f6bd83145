#pragma once

#include "ui/component_views/rule_component_instance_editor_view.h"
#include "ui/controls/text/rule_inline_variable_picker.h"
#include "ui/controls/text/rule_text_undo_grouping.h"

#include <memory>

namespace mivo {

/// The undo grouping in force where `widget` sits, looked up at each call (the host may set it
/// after the editor was built).
RuleTextUndoGroupingAction environmentUndoGrouping(QWidget* widget);

/// How far a card raises its permission note into the header's inset.
inline constexpr int permissionFooterRaise = 2;

/// The permission note of a card ("action spacing" 4, horizontal and bottom padding; its card
/// raises it by `permissionFooterRaise`); nullptr when the services cannot read permission states.
QWidget* makePermissionFooter(const RuleComponentViewServices& services,
                              QList<RuleSystemPermissionRequirement> requirements);

/// What a special editor is made from.
struct RuleSpecialActionEditorInputs {
    RuleComponentViewServices services;
    RuleComponentDefinition definition;
    std::optional<QUuid> ruleID;
    RuleVariableScope variableScope;
    RuleInstanceBinding instance;
    ValueBinding<std::optional<QString>> pickerParameterID;
};

/// The localised title of the definition's parameter `id`, "" when it has none.
QString definitionParameterTitle(const RuleComponentDefinition& definition, const QString& id);

/// Fills `host` with the card of a special action editor: the component's title, symbol (else
/// "arrow.up.right") and application.
RuleComponentInstanceItemView* addSpecialEditorCard(QWidget& host,
                                                    const RuleSpecialActionEditorInputs& inputs);

/// The special editor of a special route, or nullptr for any other route.
std::unique_ptr<RuleInstanceEditorContent> makeSpecialActionEditor(RuleInstanceEditorRoute route,
                                                                   RuleSpecialActionEditorInputs inputs);

} // namespace mivo
