#include "triggers/trigger_providers.h"

#include "engine/common_variables/live_common_variables.h"
#include "platform/platform.h"
#include "shared/application_launch_context.h"
#include "triggers/appearance_changed_trigger_provider.h"
#include "triggers/apple_script_trigger_provider.h"
#include "triggers/audio_device_changed_trigger_provider.h"
#include "triggers/battery_trigger_provider.h"
#include "triggers/bluetooth_device_trigger_provider.h"
#include "triggers/clipboard_changed_trigger_provider.h"
#include "triggers/display_layout_changed_trigger_provider.h"
#include "triggers/focused_window_trigger_provider.h"
#include "triggers/folder_contents_changed_trigger_provider.h"
#include "triggers/frontmost_application_changed_trigger_provider.h"
#include "triggers/global_hotkey_trigger_provider.h"
#include "triggers/idle_trigger_provider.h"
#include "triggers/login_trigger_provider.h"
#include "triggers/network_connection_trigger_provider.h"
#include "triggers/schedule_date_time_trigger_provider.h"
#include "triggers/schedule_interval_trigger_provider.h"
#include "triggers/script_commands.h"
#include "triggers/system_lifecycle_trigger_provider.h"
#include "triggers/typed_string_trigger_provider.h"
#include "triggers/usb_device_trigger_provider.h"
#include "triggers/volume_trigger_provider.h"
#include "triggers/window_lifecycle_trigger_provider.h"
#include "triggers/workspace_application_trigger_provider.h"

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
    providers.push_back(std::make_shared<ScheduleDateTimeTriggerProvider>(*platform.clock));
    providers.push_back(std::make_shared<ScheduleIntervalTriggerProvider>(*platform.clock));
    providers.push_back(std::make_shared<LoginTriggerProvider>(ApplicationLaunchContext::shared(), clock));
    using LifecycleEvent = SystemLifecycleTriggerProvider::EventType;
    for (const auto event :
         {LifecycleEvent::sleep, LifecycleEvent::wake, LifecycleEvent::lock, LifecycleEvent::unlock}) {
        providers.push_back(
            std::make_shared<SystemLifecycleTriggerProvider>(event, *platform.sessionEvents, clock));
    }
    // Applications and the focused window, on the monitors the common variables share.
    WorkspaceApplicationMonitor& applications = inputs.commonVariables.applicationMonitor();
    for (auto& provider : WorkspaceApplicationTriggerProvider::makeAll(applications, clock)) {
        providers.push_back(std::move(provider));
    }
    providers.push_back(std::make_shared<FrontmostApplicationChangedTriggerProvider>(*platform.workspace,
                                                                                     applications, clock));
    for (auto& provider :
         FocusedWindowTriggerProvider::makeAll(inputs.commonVariables.focusedWindowMonitor(), clock)) {
        providers.push_back(std::move(provider));
    }
    // Windows created, closed and minimised, on one monitor of their own.
    const auto windowLifecycle = std::make_shared<WindowLifecycleMonitor>(
        WindowLifecycleMonitor::Services{platform.applicationWindows, platform.workspace, &applications,
                                         platform.sessionEvents, platform.clock, platform.permissions});
    for (auto& provider : WindowLifecycleTriggerProvider::makeAll(windowLifecycle, clock)) {
        providers.push_back(std::move(provider));
    }
    providers.push_back(std::make_shared<TypedStringTriggerProvider>(
        platform.keyboardMonitor, platform.input, inputs.commonVariables.focusedWindowMonitor(),
        inputs.isEditingOwnTextView, clock));
    // Devices and power.
    for (const auto kind : {AudioDeviceChangedTriggerProvider::DeviceKind::output,
                            AudioDeviceChangedTriggerProvider::DeviceKind::input}) {
        providers.push_back(std::make_shared<AudioDeviceChangedTriggerProvider>(kind, platform.audio, clock));
    }
    for (const auto type : {BatteryTriggerProvider::EventType::powerSourceChanged,
                            BatteryTriggerProvider::EventType::chargingStateChanged,
                            BatteryTriggerProvider::EventType::batteryLevelChanged,
                            BatteryTriggerProvider::EventType::lowPowerModeChanged}) {
        providers.push_back(
            std::make_shared<BatteryTriggerProvider>(type, inputs.commonVariables.batteryMonitor(), clock));
    }
    const auto bluetooth = std::make_shared<BluetoothDeviceMonitor>(platform.bluetooth);
    for (const auto type : {BluetoothDeviceTriggerProvider::EventType::connected,
                            BluetoothDeviceTriggerProvider::EventType::disconnected}) {
        providers.push_back(std::make_shared<BluetoothDeviceTriggerProvider>(type, bluetooth, clock));
    }
    const auto usb = std::make_shared<UsbDeviceMonitor>(platform.usb);
    for (const auto type : {UsbDeviceTriggerProvider::EventType::connected,
                            UsbDeviceTriggerProvider::EventType::disconnected}) {
        providers.push_back(std::make_shared<UsbDeviceTriggerProvider>(type, usb, clock));
    }
    for (const auto type :
         {VolumeTriggerProvider::EventType::mounted, VolumeTriggerProvider::EventType::unmounted}) {
        providers.push_back(std::make_shared<VolumeTriggerProvider>(type, platform.volumes, clock));
    }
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
