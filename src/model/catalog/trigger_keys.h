#pragma once

#include <QLatin1StringView>

namespace mivo {

/// The key of every trigger the catalogue defines, written once: the definition, its outputs,
/// its provider and every other place that singles out a trigger name it through these. Each
/// converts to QString and compares with one directly; a `RuleComponentKey` is made from it.
/// Stored rules files hold these texts, so they never change.
namespace TriggerKeys {

inline constexpr QLatin1StringView appActivate{"trigger.application-window.app-activate"};
inline constexpr QLatin1StringView appDeactivate{"trigger.application-window.app-deactivate"};
inline constexpr QLatin1StringView appLaunch{"trigger.application-window.app-launch"};
inline constexpr QLatin1StringView appQuit{"trigger.application-window.app-quit"};
inline constexpr QLatin1StringView focusedWindowChanged{"trigger.application-window.focused-window-changed"};
inline constexpr QLatin1StringView focusedWindowMovedOrResized{
    "trigger.application-window.focused-window-moved-or-resized"};
inline constexpr QLatin1StringView focusedWindowTitleChanged{
    "trigger.application-window.focused-window-title-changed"};
inline constexpr QLatin1StringView frontmostApplicationChanged{
    "trigger.application-window.frontmost-application-changed"};
inline constexpr QLatin1StringView inputClipboardChanged{"trigger.input.clipboard-changed"};
inline constexpr QLatin1StringView inputFolderContentsChanged{"trigger.input.folder-contents-changed"};
inline constexpr QLatin1StringView inputHotKeyPressed{"trigger.input.hot-key-pressed"};
inline constexpr QLatin1StringView inputTextTyped{"trigger.input.text-typed"};
inline constexpr QLatin1StringView inputUsbDeviceConnected{"trigger.input.usb-device-connected"};
inline constexpr QLatin1StringView inputUsbDeviceDisconnected{"trigger.input.usb-device-disconnected"};
inline constexpr QLatin1StringView inputVolumeMounted{"trigger.input.volume-mounted"};
inline constexpr QLatin1StringView inputVolumeUnmounted{"trigger.input.volume-unmounted"};
inline constexpr QLatin1StringView scheduleDateTime{"trigger.schedule.date-time"};
inline constexpr QLatin1StringView scheduleInterval{"trigger.schedule.interval"};
inline constexpr QLatin1StringView scriptAppleScript{"trigger.script.apple-script"};
inline constexpr QLatin1StringView scriptPython{"trigger.script.python"};
inline constexpr QLatin1StringView scriptShell{"trigger.script.shell"};
inline constexpr QLatin1StringView systemAppearanceChanged{"trigger.system.appearance-changed"};
inline constexpr QLatin1StringView systemAudioInputDeviceChanged{"trigger.system.audio-input-device-changed"};
inline constexpr QLatin1StringView systemAudioOutputDeviceChanged{
    "trigger.system.audio-output-device-changed"};
inline constexpr QLatin1StringView systemBatteryLevelChanged{"trigger.system.battery-level-changed"};
inline constexpr QLatin1StringView systemBluetoothDeviceConnected{
    "trigger.system.bluetooth-device-connected"};
inline constexpr QLatin1StringView systemBluetoothDeviceDisconnected{
    "trigger.system.bluetooth-device-disconnected"};
inline constexpr QLatin1StringView systemChargingStateChanged{"trigger.system.charging-state-changed"};
inline constexpr QLatin1StringView systemDisplayLayoutChanged{"trigger.system.display-layout-changed"};
inline constexpr QLatin1StringView systemIdle{"trigger.system.idle"};
inline constexpr QLatin1StringView systemLock{"trigger.system.lock"};
inline constexpr QLatin1StringView systemLogin{"trigger.system.login"};
inline constexpr QLatin1StringView systemLowPowerModeChanged{"trigger.system.low-power-mode-changed"};
inline constexpr QLatin1StringView systemNetworkConnected{"trigger.system.network-connected"};
inline constexpr QLatin1StringView systemNetworkDisconnected{"trigger.system.network-disconnected"};
inline constexpr QLatin1StringView systemPowerSourceChanged{"trigger.system.power-source-changed"};
inline constexpr QLatin1StringView systemSleep{"trigger.system.sleep"};
inline constexpr QLatin1StringView systemUnlock{"trigger.system.unlock"};
inline constexpr QLatin1StringView systemWake{"trigger.system.wake"};
inline constexpr QLatin1StringView windowClosed{"trigger.application-window.window-closed"};
inline constexpr QLatin1StringView windowCreated{"trigger.application-window.window-created"};
inline constexpr QLatin1StringView windowMinimized{"trigger.application-window.window-minimized"};

} // namespace TriggerKeys

} // namespace mivo
