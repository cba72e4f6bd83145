#pragma once

#include "app/app_delegate.h"
#include "app/armed_rules_runtime.h"
#include "platform/async_event.h"
#include "platform/platform.h"
#include "platform/script_command_listener.h"

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <memory>
#include <optional>

class QMenu;
class QSystemTrayIcon;

namespace mivo {

class AnalyticsTracker;
class AppleScriptTriggerDispatcher;
class LiveCommonVariables;
class Updater;
class RuleImportCoordinator;
class MainWindowComposition;
class SystemWindowFocusOrder;
class WindowSwitcherWindowList;
class WindowSwitcherPanelPresenter;
class ThemeManager;
class AppLanguageManager;
class AppWindowLifecycleCoordinator;
class CrashReportTracker;
class DeviceIDProvider;
class ErrorReporter;
class ExecutionLogWindow;
class ExecutionLogWindowCoordinator;
class ExecutionLogsWindow;
class ExecutionLogExporter;
class ExecutionLogReader;
class ExecutionAnalytics;
class ExecutionErrorReporter;
class JSONRuleRepository;
class KeyboardFocusRing;
class MainWindow;
class RuleExecutionConfirmationPresenter;
class ActionStatusToastPresenter;
class RuleContentPanelPresenter;
class RulePromptPresenter;
class ChromeFaviconLoader;
class FloatingChromeWindowPickerPresenter;
class OutsidePressWatch;
class OverlayScreenPointSelectionController;
class OverlayScreenRegionCaptureController;
class RuleLogger;
class RuleNavigationCoordinator;
class RuleStoreComposition;
class TelemetryOptIn;

/// The composition root: owns the platform, the telemetry clients, the rules repository on
/// $XDG_DATA_HOME/Mivo/Rules/rules.json, the logger, the engine and the store, the windows
/// ("main" and "execution-logs") and the tray icon, shown while "showsMenuBarIcon" is on.
///
/// Closing the last window never quits: the rules keep running. Every quit ("Quit Mivo",
/// SIGTERM, SIGINT) goes through the delegate's deferred termination, which waits for the
/// initial load and the final save, and ends the event loop.
class Application final : public QObject {
    Q_OBJECT
public:
    static inline const QString kShowsMenuBarIconKey = QStringLiteral("showsMenuBarIcon");

    Application(PlatformBackend backend, QStringList arguments);
    ~Application() override;

    void start();
    /// A quit request from the interface.
    void quit();
    /// Every quit comes here: the delegate's deferred termination, or the exit once it is done.
    void requestTermination(AppDelegate::QuitSource source);
    /// Opens the main window, or brings it forward, and activates the application.
    void openMainWindow();

    /// The main window, from `start` on; its content is composed when it first opens after the
    /// initial load (the start shows it after the first arming). Opened sooner, it shows that
    /// the rules are loading, and takes its content once the load is over.
    MainWindow* mainWindow() const { return m_mainWindow.get(); }
    /// Whether a system tray holds Mivo's icon now (none while the icon is switched off).
    bool trayHoldsIcon() const;
    AppDelegate& delegate() { return *m_delegate; }

    /// Opens the execution-log window, or brings it forward.
    void openLogWindow();
    /// The log window as the rest of the interface reaches it.
    ExecutionLogWindow& logWindow();
    const Platform& platform() const { return m_platform->platform(); }
    /// The rules' store, engine and catalogue as this application composed them.
    RuleStoreComposition& composition() { return *m_composition; }

private:
    void openSettings();
    /// Asks the workspace, in a later turn, to show the settings.
    void postOpenSettings();
    /// Creates the log window when none is kept and shows it in front: the open-window action.
    void showLogWindow();
    /// Destroys the log window once it is closed, and gives the freed memory back to the system.
    void releaseClosedLogWindow();
    void reportArmed();
    /// Builds the main window's content on first use: the workspace, the editor, the settings.
    void composeMainWindow();
    /// Gives the main window its content once the initial load is over, until then the loading
    /// state.
    void fillMainWindow();
    /// The start's window: opened when it is not yet, else given its content.
    void showStartWindow();
    /// The start's opening of the main window, once the first arming has been handed over and
    /// the runs it started have left the main thread alone for a moment.
    void openMainWindowAfterArming();
    /// Hands the bus backends that only follow the desktop their bus: after the first arming,
    /// when the window opens sooner, or once the arming has taken long.
    void startDeferredBusServices();
    void updateTrayIcon();
    /// Says in the log whether a tray holds the icon, when that changed.
    void reportTrayIcon();
    /// Closing the window without a tray leaves nothing on screen: said once per run, with how
    /// to open Mivo again and how to quit.
    void tellWindowClosedWithoutTray();
    void activate(QWidget* window);
    QCoro::Task<AppDelegate::FinalSaveChoice> askAfterFailedSave(QString message, CancellationToken token);
    /// A warning over the main window (its parent), once the start has shown the window.
    void inform(const QString& message);
    void openLinks(const QStringList& links);
    /// What becomes of a script command, once the first arming has said which rules listen.
    QCoro::Task<ScriptCommandOutcome> judgeScriptCommand(ScriptCommand command);

    QStringList m_arguments;
    std::unique_ptr<PlatformHost> m_platform;
    std::unique_ptr<TelemetryOptIn> m_telemetryOptIn;
    std::unique_ptr<DeviceIDProvider> m_deviceIDs;
    std::unique_ptr<CrashReportTracker> m_crashReports;
    std::unique_ptr<AnalyticsTracker> m_analytics;
    std::unique_ptr<ErrorReporter> m_errors;
    std::unique_ptr<ExecutionAnalytics> m_executionAnalytics;
    std::unique_ptr<ExecutionErrorReporter> m_executionErrors;
    std::unique_ptr<JSONRuleRepository> m_repository;
    std::unique_ptr<RuleLogger> m_logger;
    std::shared_ptr<AppleScriptTriggerDispatcher> m_scriptCommands;
    std::unique_ptr<LiveCommonVariables> m_commonVariables;
    std::unique_ptr<ThemeManager> m_themeManager;
    std::unique_ptr<RuleExecutionConfirmationPresenter> m_presenter;
    /// The actions' status toasts and content panels.
    std::unique_ptr<ActionStatusToastPresenter> m_toasts;
    std::unique_ptr<RuleContentPanelPresenter> m_contentPanels;
    std::unique_ptr<RulePromptPresenter> m_prompts;
    /// The browser window and tab picker, with the site icons of its rows.
    std::unique_ptr<ChromeFaviconLoader> m_favicons;
    /// Presses outside the floating panels, for the picker and the window switcher.
    std::unique_ptr<OutsidePressWatch> m_outsidePresses;
    std::unique_ptr<FloatingChromeWindowPickerPresenter> m_browserPicker;
    std::unique_ptr<OverlayScreenRegionCaptureController> m_regionCapture;
    std::unique_ptr<OverlayScreenPointSelectionController> m_pointSelection;
    std::unique_ptr<RuleStoreComposition> m_composition;
    std::unique_ptr<AppDelegate> m_delegate;
    std::unique_ptr<SystemWindowFocusOrder> m_focusOrder;
    /// The window switcher, shared by its action and the window lists that leave its panel out.
    std::unique_ptr<WindowSwitcherPanelPresenter> m_windowSwitcher;
    /// The window switcher's list, kept current by the focus order.
    std::unique_ptr<WindowSwitcherWindowList> m_switcherWindows;
    std::unique_ptr<Updater> m_updater;
    std::unique_ptr<RuleImportCoordinator> m_imports;
    std::unique_ptr<AppWindowLifecycleCoordinator> m_lifecycle;
    std::unique_ptr<RuleNavigationCoordinator> m_navigation;
    std::unique_ptr<AppLanguageManager> m_language;
    std::unique_ptr<KeyboardFocusRing> m_focusRing;
    std::unique_ptr<MainWindow> m_mainWindow;
    /// The window's content: workspace, settings, editor and the import alerts.
    std::unique_ptr<MainWindowComposition> m_windowContent;
    std::unique_ptr<ExecutionLogWindowCoordinator> m_logWindowCoordinator;
    /// What the log window reads the log and exports it through, from the first opening on.
    std::unique_ptr<ExecutionLogReader> m_logReader;
    std::unique_ptr<ExecutionLogExporter> m_logExporter;
    /// The log window from its opening to its closing (none while it is closed: its cards and
    /// pages are given back); its place on the screen is kept for the next one.
    std::unique_ptr<ExecutionLogsWindow> m_logWindow;
    QByteArray m_logWindowPlacement;
    std::unique_ptr<QMenu> m_trayMenu;
    QSystemTrayIcon* m_trayIcon = nullptr;
    /// Qt found a tray when the icon was made that the system tray service does not follow (a
    /// StatusNotifier host on the session bus).
    bool m_trayOutsideDisplay = false;
    /// What the log said last of the icon: none before it was first shown.
    std::optional<bool> m_reportedTrayHoldsIcon;
    bool m_toldWindowClosedWithoutTray = false;
    bool m_sessionBusAnswered = false;
    /// The rules the initial load armed, once it has.
    std::optional<ArmedRules> m_armed;
    /// Set once the initial load has been armed: script commands are judged from then on.
    AsyncEvent m_initialArming;
    /// Whether the first arming after the initial load has been reported: for rules with a
    /// script-command trigger, only once the claim of the bus name has ended.
    bool m_armedReported = false;
    bool m_scriptNameSettled = false;
    /// Runs from the arming of such a rule until the claim ends, at most 15 s.
    QTimer m_armedWaitsForName;
    bool m_armedWaitsForNameEnded = false;
    /// Runs from the session bus's answer until the first arming: the tray icon waits for both.
    QTimer m_trayWaitsForArming;
    /// Where the start's opening of the main window stands.
    enum class StartWindow { waitingForArming, waitingForQuiet, opened };
    StartWindow m_startWindow = StartWindow::waitingForArming;
    /// Runs from the start until the window opens: it waits for the first arming only so long.
    /// Again from the end of the load, when the window opened before it: its content waits for
    /// the quiet spell only so long.
    QTimer m_windowWaitsForArming;
    /// Runs from the start until the first arming: the bus backends held back wait only so long.
    QTimer m_busServicesWaitForArming;
    /// Runs from the first arming (or the end of the load, when the window opened before it),
    /// started again by every change of the runs' statuses: the window opens, or takes its
    /// content, once it runs out.
    QTimer m_windowWaitsForQuiet;
    /// Settings asked for while the window showed the loading state: opened with the content.
    bool m_settingsWaitForContent = false;
};

} // namespace mivo
