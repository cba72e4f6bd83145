#include "triggers/trigger_providers.h"

#include "engine/common_variables/live_common_variables.h"
#include "platform/platform.h"
#include "triggers/appearance_changed_trigger_provider.h"
#include "triggers/apple_script_trigger_provider.h"
#include "triggers/clipboard_changed_trigger_provider.h"
#include "triggers/display_layout_changed_trigger_provider.h"
#include "triggers/folder_contents_changed_trigger_provider.h"
#include "triggers/global_hotkey_trigger_provider.h"
#include "triggers/idle_trigger_provider.h"
#include "triggers/network_connection_trigger_provider.h"
#include "triggers/script_commands.h"

namespace mivo {

std::vector<std::shared_ptr<RuleTriggerProvider>> makeTriggerProviders(const TriggerProviderInputs& inputs) {
    const Platform& platform = inputs.platform;
    const auto& scriptCommands = inputs.scriptCommands;
    const Clock& clock = *platform.clock;
    std::vector<std::shared_ptr<RuleTriggerProvider>> providers;
    providers.push_back(std::make_shared<AppearanceChangedTriggerProvider>(*platform.appearance, clock));
    // The AppleScript trigger is armed only where the platform runs AppleScript; its provider
    // exists everywhere, so such a command is routed like the others and finds no rule.
    for (const auto kind :
         {ScriptCommandKind::appleScript, ScriptCommandKind::python, ScriptCommandKind::shell}) {
        providers.push_back(AppleScriptTriggerProvider::make(scriptTriggerKey(kind), scriptCommands, clock));
    }
    providers.push_back(std::make_shared<HotkeyTriggerProvider>(*platform.hotkeys, clock));
    // Folders, idle time, the clipboard, the display layout and the network.
    providers.push_back(
        std::make_shared<FolderContentsChangedTriggerProvider>(*platform.folders, *platform.clock));
    providers.push_back(std::make_shared<IdleTriggerProvider>(*platform.idle, *platform.clock));
    providers.push_back(std::make_shared<ClipboardChangedTriggerProvider>(*platform.clipboard, clock));
    providers.push_back(
        std::make_shared<DisplayLayoutChangedTriggerProvider>(*platform.screens, *platform.clock));
    for (const auto type : {NetworkConnectionTriggerProvider::EventType::connected,
                            NetworkConnectionTriggerProvider::EventType::disconnected}) {
        providers.push_back(std::make_shared<NetworkConnectionTriggerProvider>(
            inputs.commonVariables.networkConnectionMonitor(), type, clock));
    }
    return providers;
}

} // namespace mivo
