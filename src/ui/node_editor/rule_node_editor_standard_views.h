#pragma once

#include "ui/component_picker/rule_picker_pane_services.h"
#include "ui/component_views/rule_component_view_services.h"
#include "ui/node_editor/rule_node_editor_views.h"

namespace mivo {

/// `services` with the application's views: each row's instance editor is a
/// `RuleComponentInstanceEditorRootView`, the trigger and action layers hold a
/// `RuleNodeBlockPickerPane` and the condition layer a `RuleConditionVariablePickerPane`.
RuleNodeEditorServices withStandardNodeEditorViews(RuleNodeEditorServices services,
                                                   RuleComponentViewServices viewServices,
                                                   RulePickerPaneServices pickerServices);

} // namespace mivo
