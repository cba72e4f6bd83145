#include "app/application.h"

#include "actions/windows/window_switcher_window_list.h"
#include "app/instance_handover.h"
#include "app/launch_steps.h"
#include "app/main_window.h"
#include "app/main_window_composition.h"
#include "app/rule_store_composition.h"
#include "engine/common_variables/live_common_variables.h"
#include "engine/confirmation/rule_execution_confirmation_presenter.h"
#include "engine/logging/rule_logger.h"
#include "engine/reporting/execution_analytics.h"
#include "engine/reporting/execution_error_reporter.h"
#include "engine/runtime/rule_engine.h"
#include "engine/status/rule_execution_status_store.h"
#include "engine/windows/system_window_focus_order.h"
#include "panels/browser_picker/chrome_favicon_loader.h"
#include "panels/browser_picker/floating_chrome_window_picker_presenter.h"
#include "panels/window_switcher/window_switcher_panel_presenter.h"
#include "platform/async_event.h"
#include "platform/bounded_wait.h"
#include "platform/bus_start.h"
#include "platform/clock.h"
#include "platform/freed_memory.h"
#include "platform/helper_files.h"
#include "platform/notification_hub.h"
#include "platform/script_command_listener.h"
#include "platform/settings.h"
#include "platform/sim/simulated_updater.h"
#include "platform/system_tray.h"
#include "platform/updater.h"
#include "shared/analytics_tracker.h"
#include "shared/app_notification_names.h"
#include "shared/application_launch_context.h"
#include "shared/crash_report_tracker.h"
#include "shared/device_id_provider.h"
#include "shared/error_reporter.h"
#include "shared/local_telemetry.h"
#include "shared/localization.h"
#include "storage/json_rule_repository.h"
#include "storage/rule_backup_calendar.h"
#include "storage/storage_locations.h"
#include "storage/temporary_item_records.h"
#include "store/rule_import_coordinator.h"
#include "store/rule_store.h"
#include "triggers/apple_script_trigger_dispatcher.h"
#include "triggers/script_commands.h"
#include "triggers/trigger_providers.h"
#include "ui/app_state/app_language_manager.h"
#include "ui/app_state/app_window_lifecycle_coordinator.h"
#include "ui/content_panels/rule_content_panel_presenter.h"
#include "ui/logs/execution_log_reader.h"
#include "ui/logs/execution_log_window.h"
#include "ui/logs/execution_log_window_coordinator.h"
#include "ui/logs/execution_logs_view.h"
#include "ui/logs/execution_logs_window.h"
#include "ui/prompts/rule_prompt_presenter.h"
#include "ui/run_cards/run_card_presenter.h"
#include "ui/screen_selection/overlay_screen_point_selection_controller.h"
#include "ui/screen_selection/overlay_screen_region_capture_controller.h"
#include "ui/toasts/action_status_toast_presenter.h"
#include "ui/workspace/rule_navigation_coordinator.h"
#include "ui/workspace/rules_loading_view.h"
#include "widgets/controls/keyboard_focus_ring.h"
#include "widgets/controls/outside_press_watch.h"
#include "widgets/theme/symbols.h"
#include "widgets/theme/theme_manager.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QIconEngine>
#include <QLoggingCategory>
#include <QMenu>
#include <QMessageBox>
#include <QPixmapCache>
#include <QPointer>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>
#include <QtConcurrent/QtConcurrent>
#include <cstdio>
#include <qcoro/qcorofuture.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

Q_LOGGING_CATEGORY(lcApp, "mivo.app")

namespace mivo {

namespace {

QCoro::Task<ScriptCommandListener::NameClaim> claimScriptCommandName(ScriptCommandListener& listener) {
    const ScriptCommandListener::NameClaim claim = co_await listener.claimName();
    if (claim != ScriptCommandListener::NameClaim::obtained) {
        qCWarning(lcApp) << "Script commands and link hand-overs are unavailable: the session bus name"
                         << "app.mivo.Mivo was not obtained";
    }
    co_return claim;
}

/// Whether one of Mivo's own windows is active with an editable text input in focus.
bool isEditingOwnTextView() {
    QWidget* focus = QApplication::activeWindow() != nullptr ? QApplication::focusWidget() : nullptr;
    return focus != nullptr && focus->testAttribute(Qt::WA_InputMethodEnabled) &&
           focus->inputMethodQuery(Qt::ImEnabled).toBool() &&
           !focus->inputMethodQuery(Qt::ImReadOnly).toBool();
}

/// An icon read only when it is first drawn or measured: reading the SVG loads Qt's icon engine
/// plugin, a millisecond or two of the main thread that a start would spend before its hotkeys
/// are grabbed, while no window needs the icon until later.
class DeferredIconEngine final : public QIconEngine {
public:
    explicit DeferredIconEngine(QString path)
        : m_path(std::move(path)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        return icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return icon().availableSizes(mode, state);
    }
    // The icon is one of the program's own resources: it is there without reading it.
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("mivo-deferred"); }
    QIconEngine* clone() const override { return new DeferredIconEngine(*this); }

private:
    QIcon& icon() {
        if (!m_read) {
            m_icon = QIcon(m_path);
            m_read = true;
        }
        return m_icon;
    }

    QString m_path;
    QIcon m_icon;
    bool m_read = false;
};

QIcon applicationIcon() { return QIcon(new DeferredIconEngine(QStringLiteral(":/icons/app.mivo.Mivo.svg"))); }

/// How long the main window waits for the first arming before it opens regardless.
constexpr std::chrono::milliseconds kWindowWaitsForArmingLimit{1000};
/// After the first arming, the window's content (tens of milliseconds on the main thread, and
/// its first paint as many) waits until runs have left the main thread alone this long, so
/// that a hotkey pressed as its grab is taken runs without waiting behind it; the limit above
/// still holds.
constexpr std::chrono::milliseconds kWindowWaitsForQuietSpell{50};
/// How long the bus backends that only follow the desktop wait for the first arming at most.
constexpr std::chrono::milliseconds kBusServicesWaitForArmingLimit{250};

/// Cleans up, on a worker, what actions killed with an earlier process left behind.
QCoro::Task<TemporaryItemRecords::CleanUp> cleanUpAfterInterruptedActions(QString recordsFolder) {
    // A named future: GCC 12 mishandles temporaries with captures inside co_await.
    QFuture<TemporaryItemRecords::CleanUp> cleaning = QtConcurrent::run(
        [recordsFolder] { return TemporaryItemRecords(recordsFolder).cleanUpAfterEndedProcesses(); });
    co_return co_await cleaning;
}

QString keptTemporaryMessage(const TemporaryItemRecords::CleanUp::Kept& kept) {
    return localizedAppStringWithArguments(
        QStringLiteral("app.interrupted-move.kept"),
        QStringLiteral("Moving “{original}” was interrupted when Mivo last ran. The item may now be only at "
                       "“{temporary}”, so Mivo left it there."),
        {{QStringLiteral("original"), kept.originalPath}, {QStringLiteral("temporary"), kept.temporaryPath}},
        AppStringTable::AppUI);
}

/// The start-up peak (loading, validating and indexing the rules, building the window) frees
/// megabytes that the allocator keeps for itself. They go back to the system as the main loop
/// turns after the first arming (the arming's own temporaries are gone by then), on a worker,
/// as trimming every arena takes a few milliseconds; not later on a timer, which would wake an
/// idle process.
void returnFreedStartUpMemory() {
#if defined(__GLIBC__)
    auto waiting = std::make_shared<QMetaObject::Connection>();
    *waiting = QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                                qApp, [waiting] {
                                    QObject::disconnect(*waiting);
                                    QThreadPool::globalInstance()->start([] { malloc_trim(0); });
                                });
#endif
}

} // namespace

Application::Application(PlatformBackend backend, QStringList arguments)
    : m_arguments(std::move(arguments))
    , m_platform(std::make_unique<PlatformHost>(backend)) {
    qCInfo(lcApp) << "Starting on the" << platformBackendName(backend) << "platform";
    m_trayWaitsForArming.setSingleShot(true);
    m_trayWaitsForArming.setInterval(std::chrono::seconds(5));
    connect(&m_trayWaitsForArming, &QTimer::timeout, this, &Application::updateTrayIcon);
    m_armedWaitsForName.setSingleShot(true);
    m_armedWaitsForName.setInterval(std::chrono::seconds(15));
    connect(&m_armedWaitsForName, &QTimer::timeout, this, [this] {
        m_armedWaitsForNameEnded = true;
        reportArmed();
    });
    m_windowWaitsForArming.setSingleShot(true);
    m_windowWaitsForArming.setInterval(kWindowWaitsForArmingLimit);
    connect(&m_windowWaitsForArming, &QTimer::timeout, this, &Application::showStartWindow);
    m_windowWaitsForQuiet.setSingleShot(true);
    m_windowWaitsForQuiet.setInterval(kWindowWaitsForQuietSpell);
    connect(&m_windowWaitsForQuiet, &QTimer::timeout, this, &Application::showStartWindow);
    // The bus backends that only follow the desktop subscribe once the rules are armed: until
    // then the main thread arms them first.
    m_platform->holdDeferrableBusServices();
    m_busServicesWaitForArming.setSingleShot(true);
    m_busServicesWaitForArming.setInterval(kBusServicesWaitForArmingLimit);
    connect(&m_busServicesWaitForArming, &QTimer::timeout, this, [this] { startDeferredBusServices(); });
    const Platform& platform = m_platform->platform();
    Settings& settings = *platform.settings;
    Clock& clock = *platform.clock;
    installLocalizationSettings(platform.settings);

    const StorageLocations locations = StorageLocations::standard();
    const WallTime now = [&clock] {
        return clock.now();
    };
    m_telemetryOptIn = std::make_unique<TelemetryOptIn>(settings);
    m_deviceIDs = std::make_unique<DeviceIDProvider>(settings);
    m_crashReports = std::make_unique<CrashReportTracker>(std::make_unique<LocalCrashReportClient>(
        QDir(locations.applicationFolder).filePath(QStringLiteral("handled-errors.jsonl")),
        m_telemetryOptIn->flag(), now));
    m_analytics = std::make_unique<AnalyticsTracker>(
        std::make_unique<LocalAnalyticsClient>(
            QDir(locations.applicationFolder).filePath(QStringLiteral("analytics.jsonl")),
            m_telemetryOptIn->flag(), now),
        clock);
    m_errors = std::make_unique<ErrorReporter>(*m_crashReports);
    m_executionAnalytics = std::make_unique<ExecutionAnalytics>(*m_analytics);
    m_executionErrors = std::make_unique<ExecutionErrorReporter>(*m_errors);

    const ErrorReporter& errors = *m_errors;
    m_repository = std::make_unique<JSONRuleRepository>(
        locations, clock, RuleBackupCalendar::system(), [&errors](const HandledStorageError& handled) {
            ErrorReporter::Report report = ErrorReporter::Report::at();
            report.message = QStringLiteral("Handled storage error");
            report.tags = {{QStringLiteral("error_scope"), QStringLiteral("persistence")},
                           {QStringLiteral("operation"), handled.code}};
            for (auto count = handled.counts.cbegin(); count != handled.counts.cend(); ++count) {
                report.diagnostics.insert(count.key(), TelemetryValue(count.value()));
            }
            report.fingerprint = {QStringLiteral("persistence"), handled.code};
            errors.report(report);
        });
    // Queued first on the repository's own worker, ahead of the initial load, and at once: the
    // worker prepares the folders while this thread composes the rest. A failure is left for
    // the load to report.
    [[maybe_unused]] auto preparing = m_repository->prepareStorage();
    m_logger = std::make_unique<RuleLogger>(RuleLoggerConfiguration::standard(locations), clock,
                                            *platform.notifications, m_executionAnalytics.get(),
                                            m_executionErrors.get());
    // Script commands are taken from the start (the name is claimed once the session bus
    // answers): the dispatcher holds them until the providers register.
    m_scriptCommands = std::make_shared<AppleScriptTriggerDispatcher>();
    // Each caller learns whether its rule started, or why not.
    platform.scriptCommands->setCommandHandler(scriptCommandHandler(
        m_scriptCommands, [this](const ScriptCommand& command) { return judgeScriptCommand(command); }));
    // Links wait in the import queue until it takes them up one at a time.
    platform.scriptCommands->setOpenUrlsHandler(
        [this](QStringList links) { openLinks(links); },
        [this] { return m_imports ? qsizetype(m_imports->queuedURLs().size()) : 0; });
    platform.scriptCommands->setUnopenedUrlsHandler([this](qsizetype pastWaiting, qsizetype tooLong) {
        openMainWindow();
        m_imports->reportUnopenedLinks(std::size_t(pastWaiting), std::size_t(tooLong));
    });

    m_commonVariables = std::make_unique<LiveCommonVariables>(platform);
    m_commonVariables->installLiveValueProvider();
    m_themeManager = std::make_unique<ThemeManager>(*platform.appearance, settings, *platform.notifications);
    m_presenter = std::make_unique<RunCardPresenter>(
        RunCardPresenter::Services{clock, settings, m_themeManager.get(), *platform.windowDesktops},
        [this](const QUuid& ruleID) {
            if (m_navigation) {
                m_navigation->openRule(ruleID);
            }
        });
    m_toasts = std::make_unique<ActionStatusToastPresenter>(
        ActionStatusToastPresenter::Services{clock, settings, m_themeManager.get(), *platform.windowDesktops,
                                             platform.workspace,
                                             [this](const QUuid& executionID) {
                                                 if (m_logWindowCoordinator) {
                                                     m_logWindowCoordinator->openExecution(executionID);
                                                 }
                                             }},
        RunCardPresenter::applicationVisibleFrame);
    m_contentPanels = std::make_unique<RuleContentPanelPresenter>(
        RuleContentPanelPresenter::Services{settings, m_themeManager.get(),
                                            [this](int count) {
                                                if (m_lifecycle) {
                                                    m_lifecycle->setContentWindowCount(count);
                                                }
                                            }},
        RunCardPresenter::applicationVisibleFrame);
    m_prompts =
        std::make_unique<RulePromptPresenter>(RulePromptPresenter::Services{settings, m_themeManager.get()});
    m_favicons = std::make_unique<ChromeFaviconLoader>();
    // One watch of presses elsewhere for the switcher and the picker, which close on them.
    m_outsidePresses = std::make_unique<OutsidePressWatch>(platform.panelPointerPresses);
    if (platform.browsers != nullptr && platform.workspace != nullptr && platform.windows != nullptr) {
        m_browserPicker = std::make_unique<FloatingChromeWindowPickerPresenter>(
            FloatingChromeWindowPickerPresenter::Services{
                {*platform.browsers, clock, *platform.workspace, *platform.windows},
                *platform.keyboardGrab,
                *platform.windowDesktops,
                settings,
                m_themeManager.get(),
                *m_favicons,
                [] { return RunCardPresenter::applicationVisibleFrame().value_or(QRect()); },
                m_outsidePresses.get()});
    }
    // The capture actions and the capture and point editors share one overlay of each kind.
    const ScreenSelectionServices screenSelection{*platform.screens, *platform.screenCapture,
                                                  *platform.keyboardGrab};
    m_regionCapture = std::make_unique<OverlayScreenRegionCaptureController>(screenSelection);
    m_pointSelection = std::make_unique<OverlayScreenPointSelectionController>(screenSelection);
    // Before the actions, which share both (the switcher action).
    m_focusOrder = std::make_unique<SystemWindowFocusOrder>(clock, *platform.windows, *platform.workspace,
                                                            m_commonVariables->applicationMonitor(),
                                                            m_commonVariables->focusedWindowMonitor());
    // The switcher's panel, which the window lists leave out.
    m_windowSwitcher = std::make_unique<WindowSwitcherPanelPresenter>(WindowSwitcherPanelPresenter::Services{
        clock, settings, m_themeManager.get(), *platform.windowDesktops, *platform.keyboardGrab,
        m_outsidePresses.get(), platform.windows, platform.workspace,
        RunCardPresenter::applicationVisibleFrame});
    m_switcherWindows = std::make_unique<WindowSwitcherWindowList>(
        std::make_shared<const RuleWindowActionSupport>(*platform.workspace, *platform.windows,
                                                        *platform.screens, clock, platform.permissions,
                                                        m_windowSwitcher.get()),
        *platform.workspace, clock, platform.permissions, *m_focusOrder);
    m_switcherWindows->setPresenter(m_windowSwitcher.get());
    m_focusOrder->setSwitcherCache(m_switcherWindows.get());
    m_composition = std::make_unique<RuleStoreComposition>(RuleStoreComposition::Inputs{
        platform,
        *m_repository,
        *m_errors,
        *m_logger,
        *m_presenter,
        makeTriggerProviders({platform, m_scriptCommands, *m_commonVariables, &isEditingOwnTextView}),
        [this](ArmedRules armed) {
            m_armed = armed;
            m_initialArming.set();
            startDeferredBusServices();
            reportArmed();
            openMainWindowAfterArming();
        },
        {.toasts = m_toasts.get(),
         .contentPanels = m_contentPanels.get(),
         .prompts = m_prompts.get(),
         .windowSwitcher = m_windowSwitcher.get(),
         .regionCapture = m_regionCapture.get(),
         .browserPicker = m_browserPicker.get()},
        &m_commonVariables->observationCenter(),
        m_switcherWindows.get(),
        m_focusOrder.get()});

    // A run's start and end change the statuses: the quiet spell begins again.
    connect(&m_composition->statusStore(), &RuleExecutionStatusStore::changed, this, [this] {
        if (m_windowWaitsForQuiet.isActive()) {
            m_windowWaitsForQuiet.start();
        }
    });

    AppDelegate::Hooks hooks;
    hooks.askAfterFailedSave = [this](QString message, CancellationToken token) {
        return askAfterFailedSave(std::move(message), std::move(token));
    };
    hooks.inform = [this](QString message) {
        inform(message);
    };
    hooks.printError = [](QString message) {
        std::fprintf(stderr, "%s\n", message.toUtf8().constData());
    };
    hooks.exit = [](int code) {
        QCoreApplication::exit(code);
    };
    m_delegate =
        std::make_unique<AppDelegate>(m_composition->store(),
                                      AppDelegate::Telemetry{*m_analytics, *m_crashReports, *m_deviceIDs,
                                                             QCoreApplication::applicationVersion(),
                                                             QCoreApplication::applicationVersion()},
                                      std::move(hooks));
    connect(m_delegate.get(), &AppDelegate::initialLoadFinished, this, [this] {
        // A window opened while the rules loaded said only that: its content comes now, as the
        // start's window does after the first arming, once the runs leave this thread alone.
        if (m_startWindow == StartWindow::opened && !m_windowContent) {
            m_windowWaitsForQuiet.start();
            m_windowWaitsForArming.start();
        }
    });

    AppWindowLifecycleCoordinator::PolicySink recordPolicy;
    if (backend == PlatformBackend::Simulated) {
        // Linux has no activation policy; the simulated desktop keeps a record of it.
        recordPolicy = [](ActivationPolicy policy) {
            qCDebug(lcApp) << "Activation policy" << activationPolicyName(policy);
        };
    }
    m_lifecycle = std::make_unique<AppWindowLifecycleCoordinator>(std::move(recordPolicy));
    m_navigation = std::make_unique<RuleNavigationCoordinator>(*m_lifecycle, [this] {
        if (m_mainWindow) {
            activate(m_mainWindow.get());
        }
    });
    m_language = std::make_unique<AppLanguageManager>(settings);
    m_imports = std::make_unique<RuleImportCoordinator>(m_composition->catalog(), *m_analytics, clock);
    m_logWindowCoordinator = std::make_unique<ExecutionLogWindowCoordinator>(*m_lifecycle);
    connect(m_logWindowCoordinator.get(), &ExecutionLogWindowCoordinator::isOpenChanged, this,
            [this](bool open) {
                // The closing comes from inside the window's own close event: released once that is over.
                if (!open) {
                    QTimer::singleShot(0, this, [this] { releaseClosedLogWindow(); });
                }
            });
    // Linux installs are updated by the distribution's packages.
    if (backend == PlatformBackend::Simulated) {
        m_updater = std::make_unique<SimulatedUpdater>();
    } else {
        m_updater = std::make_unique<UnsupportedUpdater>();
    }
}

Application::~Application() {
    delete m_trayIcon;
    m_trayIcon = nullptr;
    m_logWindow.reset();
    m_logExporter.reset();
    m_logReader.reset();
    m_logWindowCoordinator.reset();
    m_windowContent.reset();
    m_mainWindow.reset();
    m_imports.reset();
    m_delegate.reset();
    m_composition.reset();
    m_pointSelection.reset();
    m_regionCapture.reset();
    // After the actions that share them.
    m_focusOrder.reset();
    m_switcherWindows.reset();
    m_windowSwitcher.reset();
    m_contentPanels.reset();
    m_browserPicker.reset();
    m_outsidePresses.reset();
    m_favicons.reset();
    m_prompts.reset();
    m_toasts.reset();
    m_presenter.reset();
    m_themeManager.reset();
    m_commonVariables.reset();
    m_logger.reset();
    m_repository.reset();
    installLocalizationSettings(nullptr);
}

void Application::start() {
    // Will finish launching: why this process started, and the folders the rules live in.
    switchOffTextSubstitutions(*m_platform->platform().settings);
    ApplicationLaunchContext::shared().recordLaunchReason(detectLaunchReason(m_arguments));
    // Partial downloads and copies left by actions killed with an earlier process go; an item a
    // killed move left under its temporary name stays, and the user learns where it is.
    QCoro::connect(cleanUpAfterInterruptedActions(StorageLocations::standard().temporaryRecordsFolder()),
                   this, [this](const TemporaryItemRecords::CleanUp& cleanUp) {
                       for (const TemporaryItemRecords::CleanUp::Kept& kept : cleanUp.kept) {
                           inform(keptTemporaryMessage(kept));
                       }
                   });

    // The rules keep running with every window closed; a second start opens the window again.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(applicationIcon());

    // Before any window is built: Qt's own users of the bus ask it synchronously.
    keepQtFromUnansweredSessionBus();
    m_focusRing = std::make_unique<KeyboardFocusRing>();
    m_mainWindow =
        std::make_unique<MainWindow>(*m_platform->platform().settings, *m_platform->platform().clock);
    connect(m_mainWindow.get(), &MainWindow::shown, this, [this] {
        // Requests for the log window made before the main window showed wait until now.
        m_logWindowCoordinator->setOpenWindow([this] { showLogWindow(); });
        m_lifecycle->noteMainWindowShown();
        m_analytics->track(AnalyticsEvent::appMainWindowShown);
    });
    connect(m_mainWindow.get(), &MainWindow::closed, this, [this] {
        m_lifecycle->noteMainWindowClosed();
        m_analytics->track(AnalyticsEvent::appMainWindowClosed);
        // After the close is over: the notice is a window of its own.
        QMetaObject::invokeMethod(
            this, [this] { tellWindowClosedWithoutTray(); }, Qt::QueuedConnection);
    });
    // A tray that comes later takes the icon (Qt docks it), and one that goes leaves none.
    connect(m_platform->platform().systemTray, &SystemTray::presenceChanged, this,
            [this] { reportTrayIcon(); });
    connect(m_mainWindow.get(), &MainWindow::quitRequested, this, &Application::quit);
    m_navigation->setOpenMainWindow([this] {
        fillMainWindow();
        m_mainWindow->show();
    });

    m_delegate->didFinishLaunching();
    // Settings that could not be read leave the defaults in use: said as an unreadable rules
    // file is, over the window once it shows.
    if (const QString problem = m_platform->platform().settings->fileProblem(); !problem.isEmpty()) {
        inform(localizedAppStringWithArguments(
            QStringLiteral("app.settings-file.load-failed"),
            QStringLiteral("Mivo could not read your settings: {error} The default settings are used, and "
                           "changes to them are not saved."),
            {{QStringLiteral("error"), problem}}, AppStringTable::AppUI));
    }
    // Links wait for the initial load the delegate has just started.
    m_imports->attachStore(m_composition->store());
    m_focusOrder->start();
    startSoftwareUpdater(*m_updater);
    m_imports->openLinks(linkArguments(m_arguments));

    // The window's content (tens of milliseconds on this thread, and its first paint as many)
    // comes after the first arming, so that the hotkeys are grabbed and a press runs its rule
    // without waiting for it; a slow arming holds the window back only so long.
    m_windowWaitsForArming.start();
    m_busServicesWaitForArming.start();
    connect(m_platform->platform().settings, &Settings::changed, this, [this](const QString& key) {
        if (key == kShowsMenuBarIconKey) {
            updateTrayIcon();
        }
    });
    // Qt asks the session bus synchronously about the tray: only once the bus answers, and
    // after the window is up.
    m_platform->whenSessionBusAnswers(this, [this] {
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_sessionBusAnswered = true;
                // Nothing can reach the listener before the name is ours; commands that come
                // before the engine has armed the rules wait at the dispatcher.
                QCoro::connect(claimScriptCommandName(*m_platform->platform().scriptCommands), this,
                               [this](ScriptCommandListener::NameClaim) {
                                   m_scriptNameSettled = true;
                                   reportArmed();
                               });
                // The tray's set-up holds this thread for tens of milliseconds: it comes after
                // the first arming, or after a few seconds should that be slow.
                if (!m_armedReported) {
                    m_trayWaitsForArming.start();
                }
                updateTrayIcon();
            },
            Qt::QueuedConnection);
    });
}

void Application::reportArmed() {
    if (m_armedReported || !m_armed) {
        return;
    }
    // A script command reaches its rule only once the bus name is held (or is known not to
    // be): until then such a rule is not armed. A bus that never answers is waited for only
    // so long.
    if (m_armed->includesScriptCommands && !m_scriptNameSettled && !m_armedWaitsForNameEnded) {
        if (!m_armedWaitsForName.isActive()) {
            m_armedWaitsForName.start();
        }
        return;
    }
    qCInfo(lcApp).noquote() << QStringLiteral("Armed %1 rules").arg(m_armed->count);
    returnFreedStartUpMemory();
    m_armedReported = true;
    m_armedWaitsForName.stop();
    m_trayWaitsForArming.stop();
    updateTrayIcon();
}

void Application::updateTrayIcon() {
    // The tray comes after the start's window, which waits for the first arming and for runs
    // to leave the main thread alone.
    const bool wanted = m_sessionBusAnswered && m_startWindow == StartWindow::opened &&
                        (m_armedReported || !m_trayWaitsForArming.isActive()) &&
                        m_platform->platform().settings->boolValue(kShowsMenuBarIconKey, true);
    if (!wanted) {
        if (m_trayIcon) {
            qCInfo(lcApp) << "Tray icon hidden";
            delete m_trayIcon;
            m_trayIcon = nullptr;
            m_reportedTrayHoldsIcon.reset();
        }
        return;
    }
    if (m_trayIcon) {
        return;
    }
    if (!m_trayMenu) {
        m_trayMenu = std::make_unique<QMenu>();
        m_trayMenu->addAction(QStringLiteral("Open Mivo"), this, [this] { openMainWindow(); });
        m_trayMenu->addAction(QStringLiteral("Settings…"), this, [this] { openSettings(); });
        m_trayMenu->addSeparator();
        QAction* quitAction = m_trayMenu->addAction(QStringLiteral("Quit Mivo"), this, [this] { quit(); });
        quitAction->setShortcut(QKeySequence::Quit);
    }
    m_trayIcon = new QSystemTrayIcon(applicationIcon(), this);
    m_trayIcon->setToolTip(QStringLiteral("Mivo"));
    m_trayIcon->setContextMenu(m_trayMenu.get());
    m_trayIcon->show();
    // Qt's own answer covers a tray on the session bus as well as on the display.
    m_trayOutsideDisplay =
        !m_platform->platform().systemTray->isPresent() && QSystemTrayIcon::isSystemTrayAvailable();
    reportTrayIcon();
}

bool Application::trayHoldsIcon() const {
    return m_trayIcon && (m_trayOutsideDisplay || m_platform->platform().systemTray->isPresent());
}

void Application::reportTrayIcon() {
    if (!m_trayIcon) {
        return;
    }
    const bool holds = trayHoldsIcon();
    if (m_reportedTrayHoldsIcon == holds) {
        return;
    }
    m_reportedTrayHoldsIcon = holds;
    if (holds) {
        qCInfo(lcApp) << "Tray icon shown";
    } else {
        qCInfo(lcApp) << "No system tray holds the icon";
    }
}

void Application::tellWindowClosedWithoutTray() {
    // A tray that runs while the icon is still to come (the start makes it after the window)
    // takes it in a moment.
    const Platform& platform = m_platform->platform();
    const bool iconComes = !m_trayIcon && platform.systemTray->isPresent() &&
                           platform.settings->boolValue(kShowsMenuBarIconKey, true);
    if (m_toldWindowClosedWithoutTray || trayHoldsIcon() || iconComes ||
        m_delegate->isTerminatingAfterShutdown() || (m_mainWindow && m_mainWindow->isVisible())) {
        return;
    }
    m_toldWindowClosedWithoutTray = true;
    // A second start hands over to this Mivo, which opens its window again.
    const QString message = localizedAppStringWithArguments(
        QStringLiteral("app.window-closed-without-tray.message"),
        QStringLiteral(
            "Your rules keep running with the window closed, and no system tray shows Mivo's icon.\n\n"
            "To open the window again, start Mivo again: run “{command}” or open Mivo from "
            "your applications. To quit, press Ctrl+Q in the window, or run “kill {pid}”."),
        {{QStringLiteral("command"), commandFilePath()},
         {QStringLiteral("pid"), QString::number(QCoreApplication::applicationPid())}},
        AppStringTable::AppUI);
    auto* box =
        new QMessageBox(QMessageBox::Information,
                        localizedAppString(QStringLiteral("app.window-closed-without-tray.title"),
                                           QStringLiteral("Mivo Is Still Running"), AppStringTable::AppUI),
                        message, QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    qCInfo(lcApp) << "Told that Mivo keeps running without a tray";
    box->open();
}

void Application::composeMainWindow() {
    if (m_windowContent) {
        return;
    }
    // In place of the loading state, if the window showed it.
    m_windowContent = std::make_unique<MainWindowComposition>(MainWindowComposition::Inputs{
        m_platform->platform(), *m_composition, *m_analytics, m_themeManager.get(), m_language.get(),
        *m_navigation, *m_logWindowCoordinator, [this] { showLogWindow(); }, *m_updater, *m_imports,
        *m_mainWindow, m_pointSelection.get(), m_regionCapture.get()});
    if (std::exchange(m_settingsWaitForContent, false)) {
        postOpenSettings();
    }
}

void Application::fillMainWindow() {
    if (m_delegate->hasFinishedInitialLoad()) {
        composeMainWindow();
    } else if (!m_windowContent && m_mainWindow->centralWidget() == nullptr) {
        // The workspace built now would take every rule as the load hands them to the arming,
        // ahead of it on this thread, and hold a second copy of them at the load's peak.
        m_mainWindow->setCentralWidget(
            new RulesLoadingView(*m_platform->platform().settings, m_themeManager.get()));
    }
}

void Application::showStartWindow() {
    if (m_startWindow != StartWindow::opened) {
        openMainWindow();
        return;
    }
    m_windowWaitsForArming.stop();
    m_windowWaitsForQuiet.stop();
    fillMainWindow();
}

void Application::startDeferredBusServices() {
    m_busServicesWaitForArming.stop();
    m_platform->releaseDeferrableBusServices();
}

void Application::openMainWindowAfterArming() {
    if (m_startWindow != StartWindow::waitingForArming) {
        return;
    }
    // A press that comes with the grabs, or soon after, runs its rule first.
    m_startWindow = StartWindow::waitingForQuiet;
    m_windowWaitsForQuiet.start();
}

void Application::openMainWindow() {
    const bool starting = m_startWindow != StartWindow::opened;
    m_startWindow = StartWindow::opened;
    m_windowWaitsForArming.stop();
    m_windowWaitsForQuiet.stop();
    // Opened before the first arming: the held-back bus backends come up now.
    startDeferredBusServices();
    fillMainWindow();
    m_lifecycle->noteMainWindowShown();
    activate(m_mainWindow.get());
    if (starting) {
        // In a turn of its own: the tray's set-up holds this thread for tens of milliseconds.
        QMetaObject::invokeMethod(
            this, [this] { updateTrayIcon(); }, Qt::QueuedConnection);
    }
}

void Application::openSettings() {
    openMainWindow();
    if (!m_windowContent) {
        // The settings are part of the workspace, which comes once the rules are loaded.
        m_settingsWaitForContent = true;
        return;
    }
    postOpenSettings();
}

void Application::postOpenSettings() {
    QTimer::singleShot(0, this, [this] {
        m_platform->platform().notifications->post(AppNotificationNames::openAppSettingsRequested);
    });
}

void Application::openLogWindow() {
    m_logWindowCoordinator->open();
    showLogWindow();
}

void Application::showLogWindow() {
    if (!m_logWindow) {
        const Platform& platform = m_platform->platform();
        // Made once: the reads a released window's view still awaits go on through them.
        if (!m_logReader) {
            m_logReader = std::make_unique<RuleLoggerExecutionLogReader>(*m_logger);
            m_logExporter = std::make_unique<RuleLoggerExecutionLogExporter>(*m_logger);
        }
        const ExecutionLogsViewServices services{*m_logReader,
                                                 *platform.clock,
                                                 *platform.notifications,
                                                 *platform.clipboard,
                                                 m_composition->statusStore(),
                                                 *m_logExporter,
                                                 m_language.get(),
                                                 {}};
        m_logWindow = std::make_unique<ExecutionLogsWindow>(*m_logWindowCoordinator, m_themeManager.get(),
                                                            *platform.settings, services);
        if (!m_logWindowPlacement.isEmpty()) {
            m_logWindow->restorePlacement(m_logWindowPlacement);
        }
    }
    activate(m_logWindow.get());
}

void Application::releaseClosedLogWindow() {
    // Opened again meanwhile, or an export still writes through the window's view: it stays, and
    // goes at a later closing.
    if (!m_logWindow || m_logWindowCoordinator->isOpen() || m_logWindowCoordinator->isOpenRequestPending() ||
        m_logWindow->isVisible() || m_logWindow->view().isExportingLogs()) {
        return;
    }
    m_logWindowPlacement = m_logWindow->saveGeometry();
    m_logWindow.reset();
    // What the window drew is cached beyond it: its symbols and the style's pixmaps. The main
    // window's own are made again as it next paints them.
    releaseSymbolCaches();
    QPixmapCache::clear();
    // Trimming the heap takes a few milliseconds: on a worker.
    QThreadPool::globalInstance()->start([] { returnFreedMemory(); });
}

ExecutionLogWindow& Application::logWindow() { return *m_logWindowCoordinator; }

void Application::activate(QWidget* window) {
    window->show();
    window->raise();
    window->activateWindow();
}

void Application::quit() { requestTermination(AppDelegate::QuitSource::request); }

void Application::requestTermination(AppDelegate::QuitSource source) {
    if (m_delegate->applicationShouldTerminate(source) == AppDelegate::TerminateReply::now) {
        QCoreApplication::exit(0);
    }
}

QCoro::Task<AppDelegate::FinalSaveChoice> Application::askAfterFailedSave(QString message,
                                                                          CancellationToken token) {
    QPointer<QMessageBox> box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Mivo"), message);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    QPushButton* tryAgain =
        box->addButton(localizedAppString(QStringLiteral("app.final-save.try-again"),
                                          QStringLiteral("Try Again"), AppStringTable::AppUI),
                       QMessageBox::AcceptRole);
    box->addButton(localizedAppString(QStringLiteral("app.final-save.quit-anyway"),
                                      QStringLiteral("Quit Anyway"), AppStringTable::AppUI),
                   QMessageBox::DestructiveRole);
    box->setDefaultButton(tryAgain);
    auto choice = std::make_shared<AppDelegate::FinalSaveChoice>(AppDelegate::FinalSaveChoice::quitAnyway);
    AsyncEvent answered;
    QObject::connect(box, &QMessageBox::buttonClicked, box,
                     [choice, tryAgain, answered](QAbstractButton* button) mutable {
                         *choice = button == tryAgain ? AppDelegate::FinalSaveChoice::tryAgain
                                                      : AppDelegate::FinalSaveChoice::quitAnyway;
                         answered.set();
                     });
    // Closing the box without a button quits anyway.
    QObject::connect(box, &QObject::destroyed, [answered]() mutable { answered.set(); });
    box->open();
    try {
        co_await answered.wait(token);
    } catch (const CancellationError&) {
        if (box) {
            box->close();
        }
        throw;
    }
    co_return *choice;
}

QCoro::Task<ScriptCommandOutcome> Application::judgeScriptCommand(ScriptCommand command) {
    QPointer<Application> self(this);
    if (!m_initialArming.isSet()) {
        // Before the first arming no rule can be judged: the command waits for it a while (the
        // caller waits 10 s for its answer), then at the dispatcher until the rules are armed.
        constexpr auto kArmingBound = std::chrono::seconds(5);
        auto arming = m_initialArming.wait();
        const std::optional<Clock::Duration> bound = kArmingBound;
        [[maybe_unused]] auto waited =
            co_await awaitBounded<void>(std::move(arming), *m_platform->platform().clock, bound);
        if (!self) {
            co_return ScriptCommandOutcome{ScriptCommandOutcome::Status::notStarted,
                                           QStringLiteral("Mivo is quitting.")};
        }
        if (!m_initialArming.isSet()) {
            co_return ScriptCommandOutcome{
                ScriptCommandOutcome::Status::held,
                QStringLiteral("Mivo is still loading its rules; the command runs once they are armed.")};
        }
    }
    co_return scriptCommandOutcome(m_composition->engine().runtime(), m_composition->statusStore(), command);
}

void Application::openLinks(const QStringList& links) {
    // A second start brings the window forward, with or without links.
    openMainWindow();
    m_imports->openLinks(links);
}

void Application::inform(const QString& message) {
    // Told over the main window, in front of it. What comes before the start has shown the
    // window waits for it, and opens once the window's own showing and activation are over,
    // so that the window does not take the focus from it.
    if (m_mainWindow && !m_mainWindow->isVisible() && m_startWindow != StartWindow::opened) {
        auto waiting = std::make_shared<QMetaObject::Connection>();
        *waiting = connect(m_mainWindow.get(), &MainWindow::shown, this, [this, waiting, message] {
            QMetaObject::invokeMethod(
                this, [this, message] { inform(message); }, Qt::QueuedConnection);
            QObject::disconnect(*waiting);
        });
        return;
    }
    QWidget* parent = m_mainWindow && m_mainWindow->isVisible() ? m_mainWindow.get() : nullptr;
    auto* box =
        new QMessageBox(QMessageBox::Warning, QStringLiteral("Mivo"), message, QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    box->open();
}

} // namespace mivo
