#pragma once

#include <QString>
#include <functional>
#include <memory>

class QObject;

namespace mivo {

class Clock;
class Settings;
class NotificationHub;
class InputSources;
class PermissionProbe;
class ScriptHost;
class Appearance;
class SpacesController;
class InputInjector;
class Workspace;
class HttpTransfer;
class WindowSystem;
class Clipboard;
class Screens;
class AudioSystem;
class PowerSource;
class NetworkMonitor;
class ScriptCommandListener;
class HotkeyCenter;
class LaunchAtLogin;
class WindowDesktops;
class SessionEvents;
class KeyboardMonitor;
class BluetoothCenter;
class UsbMonitor;
class VolumeMonitor;
class FolderWatcher;
class IdleTime;
class SystemTray;
class ApplicationWindows;
class KeyboardGrab;
class ScreenCapture;
class TextRecognizer;
class NotificationCenter;
class LanguageRecognizer;
class BrowserBridge;
class SystemControl;
class SpeechSynthesizer;
class SelectedTextReader;

/// The system services, built once by the composition root and handed to code by
/// constructor injection. Pointers are owned by the PlatformHost that made them.
struct Platform {
    Clock* clock = nullptr;
    Settings* settings = nullptr;
    NotificationHub* notifications = nullptr;
    PermissionProbe* permissions = nullptr;
    ScriptHost* scripts = nullptr;
    Appearance* appearance = nullptr;
    /// Null where the desktop's input sources cannot be read; callers treat that as none.
    InputSources* inputSources = nullptr;
    SpacesController* spaces = nullptr;
    InputInjector* input = nullptr;
    Workspace* workspace = nullptr;
    WindowSystem* windows = nullptr;
    Clipboard* clipboard = nullptr;
    Screens* screens = nullptr;
    AudioSystem* audio = nullptr;
    PowerSource* power = nullptr;
    NetworkMonitor* network = nullptr;
    /// Script commands and link hand-overs from other programs; the name is claimed by the
    /// composition.
    ScriptCommandListener* scriptCommands = nullptr;
    HotkeyCenter* hotkeys = nullptr;
    LaunchAtLogin* launchAtLogin = nullptr;
    /// How the window manager places our floating windows (cards, toasts).
    WindowDesktops* windowDesktops = nullptr;
    /// Sleep, wake, lock and unlock of the user's session.
    SessionEvents* sessionEvents = nullptr;
    /// Every key and pointer press of the session, watched without taking it (typed strings).
    KeyboardMonitor* keyboardMonitor = nullptr;
    /// A watch of its own for the floating panels that close on a press elsewhere (the window
    /// switcher, the browser picker), run while one is up (the one above serves a single
    /// observer, the typed strings).
    KeyboardMonitor* panelPointerPresses = nullptr;
    /// Bluetooth devices and their connections.
    BluetoothCenter* bluetooth = nullptr;
    /// USB devices plugged in and out.
    UsbMonitor* usb = nullptr;
    /// Volumes mounted and unmounted.
    VolumeMonitor* volumes = nullptr;
    /// Items added, removed or renamed in folders, and folder listings.
    FolderWatcher* folders = nullptr;
    /// How long the user has given no input.
    IdleTime* idle = nullptr;
    /// Whether a system tray runs to take the application's icon.
    SystemTray* systemTray = nullptr;
    /// Single applications' windows, watched and read one application at a time.
    ApplicationWindows* applicationWindows = nullptr;
    /// The whole keyboard held for one of our windows while a key combination is recorded.
    KeyboardGrab* keyboardGrab = nullptr;
    /// Still images of the desktop's pixels.
    ScreenCapture* screenCapture = nullptr;
    /// Text read out of images.
    TextRecognizer* textRecognizer = nullptr;
    /// HTTP(S) downloads into a folder.
    HttpTransfer* http = nullptr;
    /// The desktop's notifications (not the in-process `notifications` hub).
    NotificationCenter* notificationCenter = nullptr;
    /// The language a text is written in.
    LanguageRecognizer* languages = nullptr;
    /// Scripts sent to the web browsers.
    BrowserBridge* browsers = nullptr;
    /// Lock, restart, shut down, sleep and the screen saver.
    SystemControl* systemControl = nullptr;
    /// Texts spoken aloud.
    SpeechSynthesizer* speech = nullptr;
    /// The text selected in an application's focused element, through the accessibility bus.
    SelectedTextReader* selectedText = nullptr;
};

enum class PlatformBackend { Linux, Simulated };

/// "simulated" in MIVO_PLATFORM selects the simulated desktop; anything else the real one.
PlatformBackend platformBackendFromEnvironment();
QString platformBackendName(PlatformBackend backend);

/// Owns the services of one backend. Create it on the main thread, after the application object.
class PlatformHost {
public:
    explicit PlatformHost(PlatformBackend backend);
    ~PlatformHost();
    PlatformHost(const PlatformHost&) = delete;
    PlatformHost& operator=(const PlatformHost&) = delete;

    PlatformBackend backend() const { return m_backend; }
    const Platform& platform() const { return m_platform; }

    /// Calls `ready` on the main thread once the session bus answers: at once when it has,
    /// never when it does not. Until then nothing may ask the bus a synchronous question
    /// (Qt's tray check does). Dropped with `context`.
    void whenSessionBusAnswers(QObject* context, std::function<void()> ready) const;

    /// The bus backends that only follow the desktop (sleep and lock, power, network, devices,
    /// the appearance, input methods) wait for their bus from `hold…` until `release…`, and then
    /// come up one per turn of the event loop: their subscriptions hold the main thread, which
    /// a start needs for arming the rules first. Those that actions call get their bus at once.
    void holdDeferrableBusServices();
    void releaseDeferrableBusServices();

private:
    struct Services;
    PlatformBackend m_backend;
    std::unique_ptr<Services> m_services;
    Platform m_platform;
};

} // namespace mivo
