#pragma once

#include "platform/notification_hub.h"
#include "platform/platform.h"
#include "platform/sim/memory_settings.h"
#include "platform/sim/simulated_appearance.h"
#include "platform/sim/simulated_application_windows.h"
#include "platform/sim/simulated_audio_system.h"
#include "platform/sim/simulated_bluetooth_center.h"
#include "platform/sim/simulated_browser_bridge.h"
#include "platform/sim/simulated_clipboard.h"
#include "platform/sim/simulated_clock.h"
#include "platform/sim/simulated_folder_watcher.h"
#include "platform/sim/simulated_hotkey_center.h"
#include "platform/sim/simulated_http_transfer.h"
#include "platform/sim/simulated_idle_time.h"
#include "platform/sim/simulated_input_injector.h"
#include "platform/sim/simulated_keyboard_grab.h"
#include "platform/sim/simulated_keyboard_monitor.h"
#include "platform/sim/simulated_language_recognizer.h"
#include "platform/sim/simulated_launch_at_login.h"
#include "platform/sim/simulated_network_monitor.h"
#include "platform/sim/simulated_notification_center.h"
#include "platform/sim/simulated_permission_probe.h"
#include "platform/sim/simulated_power_source.h"
#include "platform/sim/simulated_screen_capture.h"
#include "platform/sim/simulated_screens.h"
#include "platform/sim/simulated_script_command_listener.h"
#include "platform/sim/simulated_script_host.h"
#include "platform/sim/simulated_selected_text_reader.h"
#include "platform/sim/simulated_session_events.h"
#include "platform/sim/simulated_speech_synthesizer.h"
#include "platform/sim/simulated_system_control.h"
#include "platform/sim/simulated_text_recognizer.h"
#include "platform/sim/simulated_usb_monitor.h"
#include "platform/sim/simulated_volume_monitor.h"
#include "platform/sim/simulated_window_desktops.h"
#include "platform/sim/simulated_window_system.h"
#include "platform/sim/simulated_workspace.h"

namespace mivo {

/// A simulated desktop wired into a Platform, for tests and benchmarks that drive the services
/// directly.
struct SimulatedPlatform {
    SimulatedClock clock;
    MemorySettings settings;
    NotificationHub hub;
    SimulatedPermissionProbe probe;
    SimulatedScriptHost scripts{clock};
    SimulatedAppearance appearance;
    SimulatedWorkspace workspace{clock};
    SimulatedWindowSystem windowSystem;
    SimulatedClipboard clipboard;
    SimulatedScreens screens;
    SimulatedAudioSystem audio;
    SimulatedPowerSource power;
    SimulatedNetworkMonitor network;
    SimulatedScriptCommandListener scriptCommands;
    SimulatedHotkeyCenter hotkeys;
    SimulatedLaunchAtLogin launchAtLogin;
    SimulatedWindowDesktops windowDesktops;
    // Sleep, wake, lock and unlock.
    SimulatedSessionEvents sessionEvents;
    // Typed strings: the keyboard watched and the BackSpaces posted.
    SimulatedKeyboardMonitor keyboardMonitor;
    SimulatedInputInjector input{&clock};
    SimulatedBluetoothCenter bluetooth; // Bluetooth devices
    SimulatedUsbMonitor usb;            // USB devices
    SimulatedVolumeMonitor volumes;     // volume mounts
    // Folders and idle time.
    SimulatedFolderWatcher folders;
    SimulatedIdleTime idle{clock};
    SimulatedApplicationWindows applicationWindows{clock}; // single applications' windows
    SimulatedKeyboardGrab keyboardGrab;                    // the key recorder's keyboard grab
    SimulatedScreenCapture screenCapture;
    SimulatedTextRecognizer textRecognizer;
    SimulatedHttpTransfer http{clock};
    SimulatedNotificationCenter notificationCenter;
    SimulatedLanguageRecognizer languages;
    SimulatedBrowserBridge browsers{clock};
    SimulatedSystemControl systemControl{clock, &sessionEvents};
    SimulatedSpeechSynthesizer speech{clock};
    SimulatedSelectedTextReader selectedText{clock};
    Platform platform{.clock = &clock,
                      .settings = &settings,
                      .notifications = &hub,
                      .permissions = &probe,
                      .scripts = &scripts,
                      .appearance = &appearance,
                      .input = &input,
                      .workspace = &workspace,
                      .windows = &windowSystem,
                      .clipboard = &clipboard,
                      .screens = &screens,
                      .audio = &audio,
                      .power = &power,
                      .network = &network,
                      .scriptCommands = &scriptCommands,
                      .hotkeys = &hotkeys,
                      .launchAtLogin = &launchAtLogin,
                      .windowDesktops = &windowDesktops,
                      .sessionEvents = &sessionEvents,
                      .keyboardMonitor = &keyboardMonitor,
                      .bluetooth = &bluetooth,
                      .usb = &usb,
                      .volumes = &volumes,
                      .folders = &folders,
                      .idle = &idle,
                      .applicationWindows = &applicationWindows,
                      .keyboardGrab = &keyboardGrab,
                      .screenCapture = &screenCapture,
                      .textRecognizer = &textRecognizer,
                      .http = &http,
                      .notificationCenter = &notificationCenter,
                      .languages = &languages,
                      .browsers = &browsers,
                      .systemControl = &systemControl,
                      .speech = &speech,
                      .selectedText = &selectedText};
};

} // namespace mivo
