#pragma once

#include "ui/value_editing/rule_application_parameter_editors.h"
#include "ui/value_editing/rule_component_value_editor.h"
#include "ui/value_editing/rule_inline_parameter_control.h"
#include "ui/value_editing/rule_inline_part_slot.h"

namespace mivo {

class RuleInlineApplicationPicker;

/// The widget of a parameter whose control is a picker, recorder or field of its own (not a
/// value editor, not a composite editor), with a refresh that hands it the fresh value. A slot
/// without widget when the control is none of them or a service it needs is missing.
RuleInlinePartSlot makeParameterControlSlot(const RuleComponentInlineEditorPart& part,
                                            const RuleInlineParameterControl& control,
                                            const RuleComponentEditorPresentationContext& context,
                                            const RuleInlineControlServices& services);

/// The widget of a generic value editor whose content is an application, a date or a time: the
/// application picker with a picker state of its own, the date picker or the time picker over the
/// adapters' bindings. No widget for other contents or without the service needed.
RuleInlineValueEditorWidget makeAdapterValueEditorWidget(const RuleComponentValueEditor& editor,
                                                         const RuleValueEditorContent& content,
                                                         const RuleInlineControlServices& services);

/// An application chip from its settings, or nullptr without the pickers' services.
/// `embedded`: an enclosing control draws the capsule.
RuleInlineApplicationPicker* makeApplicationPicker(const RuleApplicationPickerSettings& settings,
                                                   const RuleInlineControlServices& services,
                                                   bool embedded = false);

/// The chip of item `index` of a list-valued application parameter; it is replaced once the
/// item gains or loses its remove button.
RuleInlinePartSlot makeApplicationListItemSlot(const RuleComponentInlineEditorPart& part,
                                               const RuleComponentEditorPresentationContext& context,
                                               const RuleInlineControlServices& services);

} // namespace mivo
