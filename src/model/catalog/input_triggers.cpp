#include "model/catalog/definition_conventions.h"
#include "model/catalog/trigger_definitions.h"
#include "model/catalog/trigger_keys.h"

namespace mivo {

using namespace Qt::StringLiterals;

namespace {

RuleComponentDefinition inputTrigger(qint64 sortOrder, const RuleDefinitionTexts& texts) {
    return definedComponent(RuleComponentKind::trigger, RuleCategories::input(), sortOrder, texts);
}

RuleParameterDefinition withDefault(RuleParameterDefinition parameter, RuleComponentValue value) {
    parameter.defaultValue = std::move(value);
    return parameter;
}

} // namespace

void appendInputTriggers(QList<RuleComponentDefinition>& definitions) {
    RuleComponentDefinition hotkey = inputTrigger(1, {TriggerKeys::inputHotKeyPressed,
                                                      u"Hotkey Pressed"_s,
                                                      u"Runs when a keyboard shortcut is pressed."_s,
                                                      u"{key} is pressed."_s,
                                                      {u"hotkey"_s, u"shortcut"_s, u"keyboard"_s, u"key"_s}});
    hotkey.parameters = {definedParameter(u"key"_s, u"Shortcut"_s, RuleValueSchema::hotKey(), true)};
    definitions.append(hotkey);

    RuleComponentDefinition typed =
        inputTrigger(2, {TriggerKeys::inputTextTyped,
                         u"Text Typed"_s,
                         u"Runs when specific text is typed."_s,
                         u"{strings} is typed {matchCase}."_s,
                         {u"typed"_s, u"string"_s, u"text"_s, u"keyboard"_s, u"input"_s}});
    typed.parameters = {
        definedParameter(u"strings"_s, u"Text"_s, RuleValueSchema::typedString(), true),
        withDefault(definedParameter(u"matchCase"_s, u"Case Mode"_s, RuleValueSchema::caseMatching(), false),
                    RuleComponentValue::string(u"exact"_s)),
    };
    typed.requiredPermissions = {RuleSystemPermissionRequirement::accessibility};
    definitions.append(typed);

    definitions.append(inputTrigger(3, {TriggerKeys::inputClipboardChanged,
                                        u"Clipboard Changed"_s,
                                        u"Runs when the clipboard contents change."_s,
                                        u"The clipboard contents change."_s,
                                        {u"clipboard"_s, u"pasteboard"_s, u"copy"_s, u"changed"_s}}));

    RuleComponentDefinition folder = inputTrigger(
        4, {TriggerKeys::inputFolderContentsChanged,
            u"Folder Contents Changed"_s,
            u"Runs when a direct item in a folder is added, removed, or renamed."_s,
            u"A direct item in {folder} is {change}."_s,
            {u"folder"_s, u"file"_s, u"directory"_s, u"contents"_s, u"added"_s, u"removed"_s, u"renamed"_s}});
    folder.parameters = {
        definedParameter(u"folder"_s, u"Folder"_s, RuleValueSchema::folderPath(), true),
        withDefault(definedParameter(u"change"_s, u"Change"_s, RuleValueSchema::folderChange(), false),
                    RuleComponentValue::string(u"added"_s)),
    };
    definitions.append(folder);

    // Appended before the volume triggers, listed after them.
    definitions.append(inputTrigger(7, {TriggerKeys::inputUsbDeviceConnected,
                                        u"USB Device Connected"_s,
                                        u"Runs when a USB device connects."_s,
                                        u"A USB device connects."_s,
                                        {u"usb"_s, u"device"_s, u"connected"_s, u"input"_s}}));
    definitions.append(inputTrigger(8, {TriggerKeys::inputUsbDeviceDisconnected,
                                        u"USB Device Disconnected"_s,
                                        u"Runs when a USB device disconnects."_s,
                                        u"A USB device disconnects."_s,
                                        {u"usb"_s, u"device"_s, u"disconnected"_s, u"input"_s}}));
    definitions.append(inputTrigger(5, {TriggerKeys::inputVolumeMounted,
                                        u"Volume Mounted"_s,
                                        u"Runs when a disk or volume mounts."_s,
                                        u"A volume mounts."_s,
                                        {u"volume"_s, u"disk"_s, u"drive"_s, u"mounted"_s, u"external"_s}}));
    definitions.append(
        inputTrigger(6, {TriggerKeys::inputVolumeUnmounted,
                         u"Volume Unmounted"_s,
                         u"Runs when a disk or volume unmounts."_s,
                         u"A volume unmounts."_s,
                         {u"volume"_s, u"disk"_s, u"drive"_s, u"unmounted"_s, u"external"_s}}));
}

} // namespace mivo
