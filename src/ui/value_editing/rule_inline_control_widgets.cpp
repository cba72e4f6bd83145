#include "ui/value_editing/rule_inline_control_widgets.h"

#include "platform/clock.h"
#include "ui/application_picker/rule_inline_application_picker.h"
#include "ui/controls/datetime/rule_inline_date_picker.h"
#include "ui/controls/datetime/rule_inline_set_pickers.h"
#include "ui/controls/datetime/rule_inline_time_picker.h"
#include "ui/controls/rule_hotkey_recorder.h"
#include "ui/controls/rule_inline_audio_output_device_picker.h"
#include "ui/controls/rule_inline_file_picker.h"
#include "ui/controls/rule_inline_modifier_picker.h"
#include "ui/controls/text/rule_inline_shortcut_picker.h"
#include "ui/controls/text/rule_inline_typed_string_field.h"
#include "ui/value_editing/rule_component_value_adapters.h"

namespace mivo {

namespace {

using ControlKind = RuleInlineParameterControl::Kind;
using Context = RuleComponentEditorPresentationContext;

/// The set picker of a control kind, if it is one.
std::optional<RuleInlineSetKind> setKind(ControlKind kind) {
    switch (kind) {
    case ControlKind::weekdayPicker:
        return RuleInlineSetKind::weekdays;
    case ControlKind::monthPicker:
        return RuleInlineSetKind::months;
    case ControlKind::monthDaysPicker:
        return RuleInlineSetKind::monthDays;
    case ControlKind::yearlyDatesPicker:
        return RuleInlineSetKind::yearlyDates;
    default:
        return std::nullopt;
    }
}

/// The text binding a control writes through: list texts keep an empty set as "".
ValueBinding<QString> textBinding(const RuleInlineParameterControl& control,
                                  const RuleParameterDefinition& parameter, const Context& context) {
    return context.stringBinding(parameter, control.binding == RuleInlineParameterControl::Binding::listText);
}

std::optional<qreal> widthOf(const RuleInlineParameterControl& control) {
    return control.width ? std::optional<qreal>(*control.width) : std::nullopt;
}

} // namespace

RuleInlineValueEditorWidget makeAdapterValueEditorWidget(const RuleComponentValueEditor& editor,
                                                         const RuleValueEditorContent& content,
                                                         const RuleInlineControlServices& services) {
    using Content = RuleValueEditorContent::Kind;
    const std::optional<qreal> width = editor.width ? std::optional<qreal>(*editor.width) : std::nullopt;
    switch (content.kind) {
    case Content::application: {
        // The adapter's picker keeps whether it is open to itself.
        auto open = std::make_shared<std::optional<QString>>();
        RuleApplicationPickerSettings settings;
        settings.pickerID = kApplicationAdapterPickerID;
        settings.pickerParameterID = {[open] { return *open; },
                                      [open](const std::optional<QString>& next) {
                                          *open = next;
                                      }};
        settings.selection = applicationSelection(editor.value);
        settings.selectionTitle = applicationSelectionTitle(settings.selection.get());
        RuleInlineApplicationPicker* picker = makeApplicationPicker(settings, services);
        if (!picker) {
            return {};
        }
        return {picker, [picker](const RuleValueBinding& value) {
                    picker->setSelectionTitle(applicationSelectionTitle(applicationSelection(value).get()));
                    picker->sync();
                }};
    }
    case Content::date: {
        if (!services.clock) {
            return {};
        }
        Clock* clock = services.clock;
        const RuleNowFunction now = [clock] {
            return clock->now();
        };
        const RuleValueDisplay display = editor.schema.display;
        auto* picker = new RuleInlineDatePicker(*clock, display, width);
        picker->setSelection(dateValue(editor.value, display, now).get());
        auto value = std::make_shared<RuleValueBinding>(editor.value);
        QObject::connect(picker, &RuleInlineDatePicker::selectionEdited, picker,
                         [value, display, now](const QDateTime& selection) {
                             dateValue(*value, display, now).set(selection);
                         });
        return {picker, [picker, value, display, now](const RuleValueBinding& fresh) {
                    *value = fresh;
                    picker->setSelection(dateValue(fresh, display, now).get());
                }};
    }
    case Content::time: {
        if (!services.clock) {
            return {};
        }
        Clock* clock = services.clock;
        const RuleNowFunction now = [clock] {
            return clock->now();
        };
        auto* picker = new RuleInlineTimePicker(width, content.title, 23);
        picker->setValue(timeText(editor.value, now).get());
        auto value = std::make_shared<RuleValueBinding>(editor.value);
        QObject::connect(picker, &RuleInlineTimePicker::valueEdited, picker,
                         [value, now](const QString& text) { timeText(*value, now).set(text); });
        return {picker, [picker, value, now](const RuleValueBinding& fresh) {
                    *value = fresh;
                    picker->setValue(timeText(fresh, now).get());
                }};
    }
    default:
        return {};
    }
}

RuleInlineApplicationPicker* makeApplicationPicker(const RuleApplicationPickerSettings& settings,
                                                   const RuleInlineControlServices& services, bool embedded) {
    if (!services.hasApplicationPicker()) {
        return nullptr;
    }
    RuleInlineApplicationPicker::Configuration configuration;
    configuration.pickerID = settings.pickerID;
    configuration.selectionTitle = settings.selectionTitle;
    if (settings.pickerParameterID.get && settings.pickerParameterID.set) {
        configuration.pickerParameterID = settings.pickerParameterID.get;
        configuration.setPickerParameterID = settings.pickerParameterID.set;
    } else {
        // A caller without an open-picker binding: the picker keeps its own.
        auto open = std::make_shared<std::optional<QString>>();
        configuration.pickerParameterID = [open] {
            return *open;
        };
        configuration.setPickerParameterID = [open](const std::optional<QString>& next) {
            *open = next;
        };
    }
    configuration.selection = settings.selection.get;
    configuration.setSelection = settings.selection.set;
    if (settings.supplementaryAction) {
        configuration.supplementaryAction = RuleApplicationPickerAction{
            settings.supplementaryAction->title,
            [selection = settings.selection, reference = settings.supplementaryAction->reference] {
                selection.set(reference);
            }};
    }
    if (settings.showsRecents) {
        configuration.recents = services.applicationRecents;
    }
    configuration.mode = settings.mode;
    configuration.remove = settings.remove;
    configuration.showsChevron = settings.showsChevron;
    configuration.embedsInParentControl = embedded;
    return new RuleInlineApplicationPicker(
        {*services.clock, *services.workspace, *services.applicationDiscovery, services.applicationIcons},
        std::move(configuration));
}

RuleInlinePartSlot makeApplicationListItemSlot(const RuleComponentInlineEditorPart& part,
                                               const Context& context,
                                               const RuleInlineControlServices& services) {
    const RuleApplicationPickerSettings settings =
        applicationListItemEditor(*part.parameter, part.index, context);
    RuleInlineApplicationPicker* picker = makeApplicationPicker(settings, services);
    if (!picker) {
        return {part, nullptr, {}};
    }
    RuleInlinePartSlot slot{
        part, picker, [picker, part](const Context& fresh) {
            picker->setSelectionTitle(
                applicationListItemEditor(*part.parameter, part.index, fresh).selectionTitle);
            picker->sync();
        }};
    slot.keeps = [part, removable = bool(settings.remove)](const Context& fresh) {
        return bool(applicationListItemEditor(*part.parameter, part.index, fresh).remove) == removable;
    };
    return slot;
}

RuleInlinePartSlot makeParameterControlSlot(const RuleComponentInlineEditorPart& part,
                                            const RuleInlineParameterControl& control, const Context& context,
                                            const RuleInlineControlServices& services) {
    const RuleParameterDefinition& parameter = *part.parameter;
    const QString placeholder = control.placeholder.value_or(control.title);
    if (const std::optional<RuleInlineSetKind> kind = setKind(control.kind)) {
        if (!services.clock) {
            return {part, nullptr, {}};
        }
        auto* picker = new RuleInlineSetPickerField(*kind, *services.clock, widthOf(control), placeholder);
        const ValueBinding<QString> value = textBinding(control, parameter, context);
        picker->setValue(value.get());
        QObject::connect(picker, &RuleInlineSetPickerField::valueEdited, picker, value.set);
        return {part, picker, [picker, control, parameter](const Context& fresh) {
                    picker->setValue(textBinding(control, parameter, fresh).get());
                }};
    }
    switch (control.kind) {
    case ControlKind::application: {
        RuleInlineApplicationPicker* picker =
            makeApplicationPicker(applicationValueEditor(parameter, context), services);
        if (!picker) {
            return {part, nullptr, {}};
        }
        return {part, picker, [picker, parameter](const Context& fresh) {
                    picker->setSelectionTitle(applicationValueEditor(parameter, fresh).selectionTitle);
                    picker->sync();
                }};
    }
    case ControlKind::audioOutputDevicePicker: {
        RuleAudioOutputDeviceSource devices = services.audioOutputDevices;
        if (!devices) {
            devices = [] {
                return QList<AudioDevice>{};
            };
        }
        auto* picker =
            new RuleInlineAudioOutputDevicePicker(placeholder, context.binding(parameter), devices);
        return {part, picker, [picker](const Context&) {
                    picker->refresh();
                }};
    }
    case ControlKind::folderPicker: {
        if (!services.clock) {
            return {part, nullptr, {}};
        }
        auto* picker =
            new RuleInlineFilePicker(*services.clock, RuleInlineFilePickerOptions::folder(placeholder));
        const ValueBinding<QString> value = textBinding(control, parameter, context);
        picker->setPath(value.get());
        QObject::connect(picker, &RuleInlineFilePicker::pathEdited, picker, value.set);
        return {part, picker, [picker, control, parameter](const Context& fresh) {
                    picker->setPath(textBinding(control, parameter, fresh).get());
                }};
    }
    case ControlKind::modifierPicker: {
        auto* picker = new RuleInlineModifierPicker(textBinding(control, parameter, context));
        return {part, picker, [picker](const Context&) {
                    picker->refresh();
                }};
    }
    case ControlKind::timePicker: {
        auto* picker = new RuleInlineTimePicker(widthOf(control), control.placeholder, control.maximumHour);
        const ValueBinding<QString> value = textBinding(control, parameter, context);
        picker->setValue(value.get());
        QObject::connect(picker, &RuleInlineTimePicker::valueEdited, picker, value.set);
        return {part, picker, [picker, control, parameter](const Context& fresh) {
                    picker->setValue(textBinding(control, parameter, fresh).get());
                }};
    }
    case ControlKind::hotkeyRecorder: {
        if (!services.keyboardGrab) {
            return {part, nullptr, {}};
        }
        auto* recorder = new RuleInlineHotkeyRecorder(*services.keyboardGrab);
        const auto hotkey = context.hotkeyBinding(parameter);
        recorder->setHotkey(hotkey.get());
        QObject::connect(recorder, &RuleInlineHotkeyRecorder::hotkeyEdited, recorder, hotkey.set);
        return {part, recorder, [recorder, parameter](const Context& fresh) {
                    recorder->setHotkey(fresh.hotkeyBinding(parameter).get());
                }};
    }
    case ControlKind::shortcutPicker: {
        if (!services.clock || !services.shortcutCatalog || !services.notifications) {
            return {part, nullptr, {}};
        }
        auto* picker =
            new RuleInlineShortcutPicker(*services.clock, *services.shortcutCatalog, *services.notifications,
                                         placeholder, textBinding(control, parameter, context));
        return {part, picker, [picker](const Context&) {
                    picker->refresh();
                }};
    }
    case ControlKind::typedString: {
        RuleInlineTypedStringSizing sizing{placeholder, widthOf(control), 58, 180, false};
        auto* field = new RuleInlineTypedStringField(sizing, textBinding(control, parameter, context));
        return {part, field, [field](const Context&) {
                    field->refresh();
                }};
    }
    default:
        return {part, nullptr, {}};
    }
}

} // namespace mivo
