#include "platform/platform.h"

#include "platform/audio_system.h"
#include "platform/bluetooth_center.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/folder_watcher.h"
#include "platform/hotkey_center.h"
#include "platform/idle_time.h"
#include "platform/input_injector.h"
#include "platform/keyboard_grab.h"
#include "platform/keyboard_monitor.h"
#include "platform/linux/atspi_selected_text_reader.h"
#include "platform/linux/bluez_bluetooth_center.h"
#include "platform/linux/bus_connections.h"
#include "platform/linux/bus_service_folders.h"
#include "platform/linux/dbus_script_command_listener.h"
#include "platform/linux/desktop_overview.h"
#include "platform/linux/file_settings.h"
#include "platform/linux/freedesktop_notification_center.h"
#include "platform/linux/inotify_folder_watcher.h"
#include "platform/linux/linux_browser_bridge.h"
#include "platform/linux/linux_input_sources.h"
#include "platform/linux/linux_network_monitor.h"
#include "platform/linux/linux_permission_probe.h"
#include "platform/linux/linux_script_host.h"
#include "platform/linux/logind_session_events.h"
#include "platform/linux/logind_system_control.h"
#include "platform/linux/network_http_transfer.h"
#include "platform/linux/portal_appearance.h"
#include "platform/linux/pulse_audio_system.h"
#include "platform/linux/randr_screens.h"
#include "platform/linux/speechd_speech_synthesizer.h"
#include "platform/linux/system_clock.h"
#include "platform/linux/tesseract_text_recognizer.h"
#include "platform/linux/textcat_language_recognizer.h"
#include "platform/linux/udev_usb_monitor.h"
#include "platform/linux/udisks_volume_monitor.h"
#include "platform/linux/upower_power_source.h"
#include "platform/linux/x11_application_windows.h"
#include "platform/linux/x11_desktop.h"
#include "platform/linux/x11_hotkey_center.h"
#include "platform/linux/x11_keyboard_grab.h"
#include "platform/linux/x11_keyboard_monitor.h"
#include "platform/linux/x11_spaces_controller.h"
#include "platform/linux/x11_system_tray.h"
#include "platform/linux/x11_window_desktops.h"
#include "platform/linux/x11_window_system.h"
#include "platform/linux/x11_workspace.h"
#include "platform/linux/xcb_clipboard.h"
#include "platform/linux/xcb_screen_capture.h"
#include "platform/linux/xdg_launch_at_login.h"
#include "platform/linux/xscreensaver_idle_time.h"
#include "platform/linux/xtest_input_injector.h"
#include "platform/notification_hub.h"
#include "platform/screens.h"
#include "platform/session_events.h"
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
#include "platform/sim/simulated_input_sources.h"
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
#include "platform/sim/simulated_script_host.h"
#include "platform/sim/simulated_selected_text_reader.h"
#include "platform/sim/simulated_session_events.h"
#include "platform/sim/simulated_spaces_controller.h"
#include "platform/sim/simulated_speech_synthesizer.h"
#include "platform/sim/simulated_system_control.h"
#include "platform/sim/simulated_system_tray.h"
#include "platform/sim/simulated_text_recognizer.h"
#include "platform/sim/simulated_usb_monitor.h"
#include "platform/sim/simulated_volume_monitor.h"
#include "platform/sim/simulated_window_desktops.h"
#include "platform/sim/simulated_window_system.h"
#include "platform/sim/simulated_workspace.h"
#include "platform/system_control.h"
#include "platform/system_tray.h"

#include <QtGlobal>

namespace mivo {

PlatformBackend platformBackendFromEnvironment() {
    return qEnvironmentVariable("MIVO_PLATFORM").trimmed().toLower() == u"simulated"
               ? PlatformBackend::Simulated
               : PlatformBackend::Linux;
}

QString platformBackendName(PlatformBackend backend) {
    return backend == PlatformBackend::Simulated ? QStringLiteral("simulated") : QStringLiteral("linux");
}

struct PlatformHost::Services {
    std::unique_ptr<Clock> clock;
    std::unique_ptr<BusConnections> buses;
    // The session bus's service folders, which the probe and the system control follow.
    std::unique_ptr<BusServiceFolders> busServices;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<NotificationHub> notifications;
    std::unique_ptr<InputSources> inputSources;
    std::unique_ptr<PermissionProbe> permissions;
    std::unique_ptr<ScriptHost> scripts;
    std::unique_ptr<Appearance> appearance;
    std::unique_ptr<SpacesController> spaces;
    std::unique_ptr<InputInjector> input;
    // Before the services that read it.
    std::unique_ptr<X11Desktop> desktop;
    std::unique_ptr<Workspace> workspace;
    std::unique_ptr<HttpTransfer> http;
    std::unique_ptr<WindowSystem> windows;
    std::unique_ptr<Clipboard> clipboard;
    std::unique_ptr<Screens> screens;
    std::unique_ptr<AudioSystem> audio;
    std::unique_ptr<PowerSource> power;
    std::unique_ptr<NetworkMonitor> network;
    std::unique_ptr<ScriptCommandListener> scriptCommands;
    std::unique_ptr<HotkeyCenter> hotkeys;
    std::unique_ptr<LaunchAtLogin> launchAtLogin;
    std::unique_ptr<WindowDesktops> windowDesktops;
    std::unique_ptr<SessionEvents> sessionEvents;
    std::unique_ptr<KeyboardMonitor> keyboardMonitor;
    std::unique_ptr<KeyboardMonitor> panelPointerPresses;
    std::unique_ptr<BluetoothCenter> bluetooth;
    std::unique_ptr<UsbMonitor> usb;
    std::unique_ptr<VolumeMonitor> volumes;
    // Folders and idle time.
    std::unique_ptr<FolderWatcher> folders;
    std::unique_ptr<IdleTime> idle;
    std::unique_ptr<SystemTray> systemTray;
    // Single applications' windows.
    std::unique_ptr<ApplicationWindows> applicationWindows;
    std::unique_ptr<KeyboardGrab> keyboardGrab; // the key recorder's keyboard grab
    std::unique_ptr<ScreenCapture> screenCapture;
    std::unique_ptr<TextRecognizer> textRecognizer;
    std::unique_ptr<NotificationCenter> notificationCenter;
    std::unique_ptr<LanguageRecognizer> languages;
    std::unique_ptr<BrowserBridge> browsers;
    // After the session events it announces through.
    std::unique_ptr<SystemControl> systemControl;
    std::unique_ptr<SpeechSynthesizer> speech;
    std::unique_ptr<SelectedTextReader> selectedText;
};

PlatformHost::PlatformHost(PlatformBackend backend)
    : m_backend(backend)
    , m_services(std::make_unique<Services>()) {
    auto& s = *m_services;
    if (backend == PlatformBackend::Simulated) {
        // The simulated desktop keeps real time running so that the application stays usable by
        // hand; tests build a SimulatedClock of their own.
        s.clock = std::make_unique<SystemClock>();
        s.settings = std::make_unique<MemorySettings>();
        s.inputSources = std::make_unique<SimulatedInputSources>();
        s.permissions = std::make_unique<SimulatedPermissionProbe>();
        s.scripts = std::make_unique<SimulatedScriptHost>(*s.clock);
        s.appearance = std::make_unique<SimulatedAppearance>();
        s.spaces = std::make_unique<SimulatedSpacesController>();
        s.input = std::make_unique<SimulatedInputInjector>(s.clock.get());
        s.workspace = std::make_unique<SimulatedWorkspace>(*s.clock);
        s.http = std::make_unique<SimulatedHttpTransfer>(*s.clock);
        s.windows = std::make_unique<SimulatedWindowSystem>();
        s.clipboard = std::make_unique<SimulatedClipboard>();
        s.screens = std::make_unique<SimulatedScreens>();
        s.audio = std::make_unique<SimulatedAudioSystem>();
        s.power = std::make_unique<SimulatedPowerSource>();
        s.network = std::make_unique<SimulatedNetworkMonitor>();
        s.hotkeys = std::make_unique<SimulatedHotkeyCenter>();
        s.launchAtLogin = std::make_unique<SimulatedLaunchAtLogin>();
        s.windowDesktops = std::make_unique<SimulatedWindowDesktops>();
        auto sessionEvents = std::make_unique<SimulatedSessionEvents>();
        s.systemControl = std::make_unique<SimulatedSystemControl>(*s.clock, sessionEvents.get());
        s.sessionEvents = std::move(sessionEvents);
        s.keyboardMonitor = std::make_unique<SimulatedKeyboardMonitor>();
        s.panelPointerPresses = std::make_unique<SimulatedKeyboardMonitor>();
        s.bluetooth = std::make_unique<SimulatedBluetoothCenter>();
        s.usb = std::make_unique<SimulatedUsbMonitor>();
        s.volumes = std::make_unique<SimulatedVolumeMonitor>();
        s.folders = std::make_unique<SimulatedFolderWatcher>();
        s.idle = std::make_unique<SimulatedIdleTime>(*s.clock);
        s.systemTray = std::make_unique<SimulatedSystemTray>();
        s.applicationWindows = std::make_unique<SimulatedApplicationWindows>(*s.clock);
        s.keyboardGrab = std::make_unique<SimulatedKeyboardGrab>(); // key recorder
        s.screenCapture = std::make_unique<SimulatedScreenCapture>();
        s.textRecognizer = std::make_unique<SimulatedTextRecognizer>();
        s.notificationCenter = std::make_unique<SimulatedNotificationCenter>();
        s.languages = std::make_unique<SimulatedLanguageRecognizer>();
        s.browsers = std::make_unique<SimulatedBrowserBridge>(*s.clock);
        auto speech = std::make_unique<SimulatedSpeechSynthesizer>(*s.clock);
        speech->setVoices({{QStringLiteral("simulated-english"), QStringLiteral("en-US")},
                           {QStringLiteral("simulated-german"), QStringLiteral("de-DE")}});
        s.speech = std::move(speech);
        s.selectedText = std::make_unique<SimulatedSelectedTextReader>(*s.clock);
    } else {
        auto clock = std::make_unique<SystemClock>();
        SystemClock* systemClock = clock.get();
        s.clock = std::move(clock);
        s.settings = std::make_unique<FileSettings>();
        // Every bus service starts without its bus and comes up when the bus answers. The
        // probe's first reading, which the first arming waits for (at most 2 s), waits a little
        // for the session bus, so that the rules that show notifications are armed with the rest.
        LinuxPermissionProbe::Options probeOptions;
        probeOptions.sessionBusWait = std::chrono::milliseconds(1500);
        auto permissions = std::make_unique<LinuxPermissionProbe>(*s.clock, probeOptions);
        LinuxPermissionProbe* linuxPermissions = permissions.get();
        auto appearance = std::make_unique<PortalAppearance>();
        auto inputSources = std::make_unique<LinuxInputSources>();
        s.buses = std::make_unique<BusConnections>(*s.clock);
        // The backends that only follow the desktop (its signals, names and properties) may get
        // their bus later than the rest; those that actions call, and the permission probe the
        // rules are validated with, get it at once.
        constexpr auto deferred = BusConnections::HandOver::deferrable;
        s.buses->whenConnected(
            BusConnections::Bus::Session, permissions.get(),
            [probe = permissions.get()](QDBusConnection bus) { probe->attachSessionBus(bus); });
        s.buses->whenConnected(
            BusConnections::Bus::System, permissions.get(),
            [probe = permissions.get()](QDBusConnection bus) { probe->attachSystemBus(bus); });
        // A service installed, or its file put back, while none runs changes no owner: the
        // bus's service folders tell, and the rules waiting for that service are armed again.
        s.busServices = std::make_unique<BusServiceFolders>(*s.clock);
        s.buses->whenConnected(
            BusConnections::Bus::Session, s.busServices.get(),
            [services = s.busServices.get()](QDBusConnection bus) { services->attachBus(bus); }, deferred);
        linuxPermissions->followBusServices(*s.busServices);
        s.buses->whenConnected(
            BusConnections::Bus::System, &systemClock->changes(),
            [systemClock](QDBusConnection bus) { systemClock->attachSystemBus(bus); }, deferred);
        s.buses->whenConnected(
            BusConnections::Bus::Session, appearance.get(),
            [portal = appearance.get()](QDBusConnection bus) { portal->attachBus(bus); }, deferred);
        s.buses->whenConnected(
            BusConnections::Bus::Session, inputSources.get(),
            [sources = inputSources.get()](QDBusConnection bus) { sources->attachSessionBus(bus); },
            deferred);
        s.permissions = std::move(permissions);
        s.appearance = std::move(appearance);
        s.inputSources = std::move(inputSources);
        s.scripts = std::make_unique<LinuxScriptHost>();
        auto notificationCenter = std::make_unique<FreedesktopNotificationCenter>(*s.clock);
        s.buses->whenConnected(
            BusConnections::Bus::Session, notificationCenter.get(),
            [center = notificationCenter.get()](QDBusConnection bus) { center->attachSessionBus(bus); });
        linuxPermissions->followNotificationCenter(*notificationCenter);
        s.notificationCenter = std::move(notificationCenter);
        s.input = std::make_unique<XTestInputInjector>();
        s.desktop = std::make_unique<X11Desktop>();
        auto workspace = std::make_unique<X11Workspace>(*s.desktop, *s.clock);
        // Reveal and open-folder requests go to the file manager over the session bus.
        s.buses->whenConnected(
            BusConnections::Bus::Session, workspace.get(),
            [files = workspace.get()](QDBusConnection bus) { files->attachSessionBus(bus); });
        s.workspace = std::move(workspace);
        s.http = std::make_unique<NetworkHttpTransfer>(*s.clock);
        s.windows = std::make_unique<X11WindowSystem>(*s.desktop);
        s.clipboard = std::make_unique<XcbClipboard>();
        s.screens = std::make_unique<RandrScreens>();
        auto spaces = std::make_unique<X11SpacesController>(*s.desktop, *s.screens);
        // Mission Control is the desktop shell's overview, found on the session bus.
        s.buses->whenConnected(
            BusConnections::Bus::Session, &spaces->overview(),
            [overview = &spaces->overview()](QDBusConnection bus) { overview->attachBus(bus); }, deferred);
        s.spaces = std::move(spaces);
        s.audio = std::make_unique<PulseAudioSystem>();
        auto power = std::make_unique<UPowerPowerSource>();
        s.buses->whenConnected(
            BusConnections::Bus::System, power.get(),
            [source = power.get()](QDBusConnection bus) { source->attachSystemBus(bus); }, deferred);
        s.power = std::move(power);
        auto network = std::make_unique<LinuxNetworkMonitor>();
        s.buses->whenConnected(
            BusConnections::Bus::System, network.get(),
            [monitor = network.get()](QDBusConnection bus) { monitor->attachSystemBus(bus); }, deferred);
        s.network = std::move(network);
        auto hotkeys = std::make_unique<X11HotkeyCenter>();
        X11HotkeyCenter* const x11Hotkeys = hotkeys.get();
        s.hotkeys = std::move(hotkeys);
        s.launchAtLogin = std::make_unique<XdgLaunchAtLogin>();
        s.windowDesktops = std::make_unique<X11WindowDesktops>();
        // Sleep and lock from logind on the system bus, lock also from a screen locker.
        auto sessionEvents = std::make_unique<LogindSessionEvents>(*s.clock);
        s.buses->whenConnected(
            BusConnections::Bus::System, sessionEvents.get(),
            [events = sessionEvents.get()](QDBusConnection bus) { events->attachSystemBus(bus); }, deferred);
        s.buses->whenConnected(
            BusConnections::Bus::Session, sessionEvents.get(),
            [events = sessionEvents.get()](QDBusConnection bus) { events->attachSessionBus(bus); }, deferred);
        // Lock, restart, shut down and sleep through logind; the screen saver on the session bus.
        auto systemControl = std::make_unique<LogindSystemControl>(
            [events = sessionEvents.get()] { return events->sessionPath(); });
        s.buses->whenConnected(
            BusConnections::Bus::System, systemControl.get(),
            [control = systemControl.get()](QDBusConnection bus) { control->attachSystemBus(bus); });
        s.buses->whenConnected(
            BusConnections::Bus::Session, systemControl.get(),
            [control = systemControl.get()](QDBusConnection bus) { control->attachSessionBus(bus); },
            deferred);
        systemControl->followBusServices(*s.busServices);
        s.sessionEvents = std::move(sessionEvents);
        s.systemControl = std::move(systemControl);
        s.keyboardMonitor = std::make_unique<X11KeyboardMonitor>();
        s.panelPointerPresses = std::make_unique<X11KeyboardMonitor>();
        // BlueZ, on the system bus.
        auto bluetooth = std::make_unique<BluezBluetoothCenter>();
        s.buses->whenConnected(
            BusConnections::Bus::System, bluetooth.get(),
            [center = bluetooth.get()](QDBusConnection bus) { center->attachSystemBus(bus); }, deferred);
        s.bluetooth = std::move(bluetooth);
        s.usb = std::make_unique<UdevUsbMonitor>();
        // UDisks2, on the system bus.
        auto volumes = std::make_unique<UDisksVolumeMonitor>();
        s.buses->whenConnected(
            BusConnections::Bus::System, volumes.get(),
            [monitor = volumes.get()](QDBusConnection bus) { monitor->attachSystemBus(bus); }, deferred);
        s.volumes = std::move(volumes);
        s.folders = std::make_unique<InotifyFolderWatcher>(*s.clock);
        s.idle = std::make_unique<XScreenSaverIdleTime>();
        s.systemTray = std::make_unique<X11SystemTray>();
        // Served from the desktop's window state.
        s.applicationWindows = std::make_unique<X11ApplicationWindows>(*s.desktop);
        // A panel a hotkey opened takes the keyboard over from the hotkey's own grab.
        s.keyboardGrab = std::make_unique<X11KeyboardGrab>(x11Hotkeys);
        s.screenCapture = std::make_unique<XcbScreenCapture>();
        s.textRecognizer = std::make_unique<TesseractTextRecognizer>(*s.clock);
        s.languages = std::make_unique<TextcatLanguageRecognizer>();
        // Google Chrome and Chromium through Mivo's own extension and its native-messaging host.
        s.browsers = std::make_unique<LinuxBrowserBridge>(*s.clock, LinuxBrowserBridge::sessionOptions());
        // Google Chrome's automation state is whether Mivo's extension answers, where the
        // browser runs; the workspace says whether it does, and starts it for an action.
        linuxPermissions->attachBrowsers(*s.browsers, *s.workspace);
        s.speech = std::make_unique<SpeechdSpeechSynthesizer>(*s.clock, s.audio.get());
        // The accessibility bus's address comes from the session bus.
        auto selectedText = std::make_unique<AtspiSelectedTextReader>();
        s.buses->whenConnected(
            BusConnections::Bus::Session, selectedText.get(),
            [reader = selectedText.get()](QDBusConnection bus) { reader->attachSessionBus(bus); });
        s.selectedText = std::move(selectedText);
    }
    if (!s.buses) {
        // The simulated desktop still runs in a real session, whose bus Qt's tray check uses.
        s.buses = std::make_unique<BusConnections>(*s.clock);
    }
    // A session service, not a desktop one: the simulated desktop takes commands on the bus too.
    auto scriptCommands = std::make_unique<DBusScriptCommandListener>(*s.clock);
    s.buses->whenConnected(
        BusConnections::Bus::Session, scriptCommands.get(),
        [listener = scriptCommands.get()](QDBusConnection bus) { listener->attachBus(bus); });
    s.scriptCommands = std::move(scriptCommands);
    s.notifications = std::make_unique<NotificationHub>();
    s.sessionEvents->postScreenLockNotifications(*s.notifications);
    m_platform.clock = s.clock.get();
    m_platform.settings = s.settings.get();
    m_platform.notifications = s.notifications.get();
    m_platform.notificationCenter = s.notificationCenter.get();
    m_platform.inputSources = s.inputSources.get();
    m_platform.permissions = s.permissions.get();
    m_platform.scripts = s.scripts.get();
    m_platform.appearance = s.appearance.get();
    m_platform.spaces = s.spaces.get();
    m_platform.input = s.input.get();
    m_platform.workspace = s.workspace.get();
    m_platform.http = s.http.get();
    m_platform.windows = s.windows.get();
    m_platform.clipboard = s.clipboard.get();
    m_platform.screens = s.screens.get();
    m_platform.audio = s.audio.get();
    m_platform.power = s.power.get();
    m_platform.network = s.network.get();
    m_platform.scriptCommands = s.scriptCommands.get();
    m_platform.hotkeys = s.hotkeys.get();
    m_platform.launchAtLogin = s.launchAtLogin.get();
    m_platform.windowDesktops = s.windowDesktops.get();
    m_platform.sessionEvents = s.sessionEvents.get();
    m_platform.keyboardMonitor = s.keyboardMonitor.get();
    m_platform.panelPointerPresses = s.panelPointerPresses.get();
    m_platform.bluetooth = s.bluetooth.get();
    m_platform.usb = s.usb.get();
    m_platform.volumes = s.volumes.get();
    m_platform.folders = s.folders.get();
    m_platform.idle = s.idle.get();
    m_platform.systemTray = s.systemTray.get();
    m_platform.applicationWindows = s.applicationWindows.get();
    m_platform.keyboardGrab = s.keyboardGrab.get(); // key recorder
    m_platform.screenCapture = s.screenCapture.get();
    m_platform.textRecognizer = s.textRecognizer.get();
    m_platform.languages = s.languages.get();
    m_platform.browsers = s.browsers.get();
    m_platform.systemControl = s.systemControl.get();
    m_platform.speech = s.speech.get();
    m_platform.selectedText = s.selectedText.get();
}

PlatformHost::~PlatformHost() = default;

void PlatformHost::holdDeferrableBusServices() { m_services->buses->holdDeferrable(); }

void PlatformHost::releaseDeferrableBusServices() { m_services->buses->releaseDeferrable(); }

void PlatformHost::whenSessionBusAnswers(QObject* context, std::function<void()> ready) const {
    m_services->buses->whenConnected(BusConnections::Bus::Session, context,
                                     [ready = std::move(ready)](QDBusConnection) { ready(); });
}

} // namespace mivo
