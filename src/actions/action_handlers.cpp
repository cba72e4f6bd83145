#include "actions/action_handlers.h"

#include "actions/browser/chrome_run_javascript_action_handler.h"
#include "actions/browser/chrome_tab_action_handlers.h"
#include "actions/browser/chrome_window_action_handlers.h"
#include "actions/browser/chrome_window_tab_manager_action_handler.h"
#include "actions/browser/safari_action_handler.h"
#include "actions/clipboard/get_selected_text_action_handler.h"
#include "actions/clipboard/set_clipboard_action_handlers.h"
#include "actions/desktop/space_action_handler.h"
#include "actions/desktop/toggle_mission_control_action_handler.h"
#include "actions/desktop/toggle_showing_desktop_action_handler.h"
#include "actions/feedback/prompt_action_handlers.h"
#include "actions/feedback/show_content_action_handler.h"
#include "actions/feedback/show_notification_action_handler.h"
#include "actions/feedback/speak_text_action_handler.h"
#include "actions/files/filesystem_mutation_action_handler.h"
#include "actions/files/read_text_file_action_handler.h"
#include "actions/files/workspace_item_action_handlers.h"
#include "actions/files/write_to_file_action_handler.h"
#include "actions/flow/delay_action_handler.h"
#include "actions/flow/rule_control_action_handler.h"
#include "actions/flow/set_custom_variable_action_handler.h"
#include "actions/flow/transform_text_action_handler.h"
#include "actions/flow/wait_until_action_handler.h"
#include "actions/images/capture_actions.h"
#include "actions/images/image_editing_actions.h"
#include "actions/input/click_mouse_action_handler.h"
#include "actions/input/move_mouse_action_handler.h"
#include "actions/input/scroll_content_action_handler.h"
#include "actions/input/simulate_keyboard_input_action_handler.h"
#include "actions/input/text_input_actions.h"
#include "actions/scripts/run_apple_script_action_handler.h"
#include "actions/scripts/run_shell_script_action_handler.h"
#include "actions/scripts/shortcut_action_handler.h"
#include "actions/system/application_action_handler.h"
#include "actions/system/lock_screen_action_handler.h"
#include "actions/system/power_state_action_handler.h"
#include "actions/system/set_appearance_action_handler.h"
#include "actions/system/set_volume_action_handler.h"
#include "actions/system/sleep_computer_action_handler.h"
#include "actions/system/start_screen_saver_action_handler.h"
#include "actions/system/switch_audio_output_device_action_handler.h"
#include "actions/system/switch_input_method_action_handler.h"
#include "actions/system/toggle_volume_mute_action_handler.h"
#include "actions/system/window_action_handler.h"
#include "actions/text/translate_text_action_handler.h"
#include "actions/web/download_url_action_handler.h"
#include "actions/web/open_url_action_handler.h"
#include "actions/windows/window_switcher_action_handler.h"
#include "engine/process/rule_action_process_runner.h"
#include "model/catalog/action_keys.h"
#include "platform/clipboard.h"
#include "platform/platform.h"
#include "platform/session_events.h"
#include "platform/xdg_folders.h"
#include "storage/storage_locations.h"

#include <memory>

namespace mivo {

namespace {

/// The application and window actions; a platform without a workspace, windows or screens (a
/// partial one in tests) has none.
void addSystemActionHandlers(const Platform& platform, const ActionFeedbackViews& views,
                             const ActionServices& services, QList<RuleActionRegistry::Handler>& handlers) {
    if (platform.workspace == nullptr || platform.windows == nullptr || platform.screens == nullptr) {
        return;
    }
    const auto windows = std::make_shared<const RuleWindowActionSupport>(
        *platform.workspace, *platform.windows, *platform.screens, *platform.clock, platform.permissions,
        views.windowSwitcher);
    const auto application = [&](QLatin1StringView key, RuleApplicationActionOperation operation) {
        return std::make_shared<ApplicationActionHandler>(QString(key), operation, *platform.workspace,
                                                          *platform.clock);
    };
    const auto window = [&](QLatin1StringView key, RuleWindowActionOperation operation) {
        return std::make_shared<WindowActionHandler>(QString(key), operation, windows);
    };
    using App = RuleApplicationActionOperation;
    using Window = RuleWindowActionOperation;
    handlers.append({
        application(ActionKeys::applicationLaunch, App::launch),
        application(ActionKeys::applicationActivate, App::activate),
        application(ActionKeys::applicationQuit, App::quit),
        application(ActionKeys::applicationHide, App::hide),
        application(ActionKeys::applicationShow, App::unhide),
        application(ActionKeys::applicationToggleVisibility, App::toggleVisibility),
        window(ActionKeys::windowActivate, Window::activate),
        window(ActionKeys::windowMinimize, Window::toggleMinimize),
        window(ActionKeys::windowSetFullScreen, Window::setFullScreen),
        window(ActionKeys::windowMoveToScreen, Window::moveToScreen),
        window(ActionKeys::windowClose, Window::close),
    });
    // Without its panel the switcher has nothing to show: its key stays without a handler.
    if (views.windowSwitcher != nullptr && services.switcherWindows != nullptr &&
        services.focusOrder != nullptr) {
        handlers.append(std::make_shared<WindowSwitcherActionHandler>(
            *services.switcherWindows, *services.focusOrder, *views.windowSwitcher, windows,
            *platform.workspace, *platform.clock));
    }
}

/// The Space actions, show desktop and the overview toggle; the Space operations and the toggle
/// share one gate.
void addDesktopActionHandlers(const Platform& platform, QList<RuleActionRegistry::Handler>& handlers) {
    if (platform.spaces == nullptr || platform.screens == nullptr) {
        return;
    }
    const auto operations =
        std::make_shared<SpaceOperations>(*platform.spaces, *platform.screens, *platform.clock);
    for (const auto& handler : SpaceActionHandler::make(operations)) {
        handlers.append(handler);
    }
    handlers.append(std::make_shared<ToggleShowingDesktopActionHandler>(*platform.spaces, *platform.clock));
    handlers.append(std::make_shared<ToggleMissionControlActionHandler>(operations));
}

/// The browser actions; a platform without a browser bridge (a partial one in tests) has none,
/// and the window and tab manager needs the picker besides.
void addBrowserActionHandlers(const Platform& platform, const ActionFeedbackViews& views,
                              const std::shared_ptr<RuleActionProcessRunner>& processes,
                              QList<RuleActionRegistry::Handler>& handlers) {
    if (platform.browsers == nullptr || platform.workspace == nullptr || platform.windows == nullptr) {
        return;
    }
    const BrowserServices browser{*platform.browsers, *platform.clock, *platform.workspace,
                                  *platform.windows};
    using Tab = ChromeTabActionHandler::Operation;
    using Direction = ChromeSelectWindowActionHandler::Direction;
    handlers.append({
        std::make_shared<ChromeGetCurrentWindowActionHandler>(browser),
        std::make_shared<ChromeCloseCurrentWindowActionHandler>(browser),
        std::make_shared<ChromeOpenNewWindowActionHandler>(browser),
        std::make_shared<ChromeSelectWindowActionHandler>(Direction::next, browser),
        std::make_shared<ChromeSelectWindowActionHandler>(Direction::previous, browser),
        std::make_shared<ChromeOpenNewTabActionHandler>(browser),
        std::make_shared<ChromeTabActionHandler>(Tab::selectNext, browser),
        std::make_shared<ChromeTabActionHandler>(Tab::selectPrevious, browser),
        std::make_shared<ChromeTabActionHandler>(Tab::getCurrent, browser),
        std::make_shared<ChromeTabActionHandler>(Tab::navigateCurrent, browser),
        std::make_shared<ChromeTabActionHandler>(Tab::reloadCurrent, browser),
        std::make_shared<ChromeTabActionHandler>(Tab::closeCurrent, browser),
        std::make_shared<ChromeRunJavaScriptActionHandler>(processes, browser),
    });
    for (const auto& [key, operation] : SafariActionHandler::registrations()) {
        handlers.append(std::make_shared<SafariActionHandler>(key, operation, browser, processes));
    }
    if (views.browserPicker != nullptr) {
        handlers.append(
            std::make_shared<ChromeOpenWindowAndTabManagerActionHandler>(browser, *views.browserPicker));
        handlers.append(std::make_shared<SafariActionHandler>(
            SafariActionHandler::windowAndTabManagerKey(),
            SafariActionOperation{SafariActionOperation::Kind::openWindowAndTabManager}, browser, processes,
            views.browserPicker));
    }
}

/// The session, power, screen saver, appearance, sound and input-source actions; each needs its
/// service (a partial platform in tests may lack it).
void addSessionActionHandlers(const Platform& platform, QList<RuleActionRegistry::Handler>& handlers) {
    Clock& clock = *platform.clock;
    if (platform.systemControl != nullptr && platform.sessionEvents != nullptr) {
        SystemControl& system = *platform.systemControl;
        SessionEvents& events = *platform.sessionEvents;
        handlers.append(std::make_shared<LockScreenActionHandler>(
            LockScreenActionHandler::sendLockScreenRequest(system)));
        for (const PowerStateOperation operation :
             {PowerStateOperation::restart, PowerStateOperation::shutDown}) {
            handlers.append(std::make_shared<PowerStateActionHandler>(
                RuleComponentKey(PowerStateActionHandler::componentKeyText(operation)), operation,
                PowerStateActionHandler::requestThroughSystem(operation, system, clock),
                SessionNotificationWaiter::factory(events, &SessionEvents::willPowerOff, clock)));
        }
        handlers.append(std::make_shared<SleepComputerActionHandler>(
            SleepComputerActionHandler::requestSystemSleep(system, clock),
            SessionNotificationWaiter::factory(events, &SessionEvents::willSleep, clock)));
        const auto running = StartScreenSaverActionHandler::runningThroughSystem(system);
        handlers.append(std::make_shared<StartScreenSaverActionHandler>(
            StartScreenSaverActionHandler::startThroughSystem(system, clock), running,
            StartScreenSaverActionHandler::pollingVerification(running, clock)));
    }
    if (platform.appearance != nullptr) {
        handlers.append(std::make_shared<SetAppearanceActionHandler>(
            SetAppearanceActionHandler::requestThroughAppearance(*platform.appearance, clock),
            SetAppearanceActionHandler::currentOf(*platform.appearance)));
    }
    if (platform.audio != nullptr) {
        handlers.append(std::make_shared<SetVolumeActionHandler>(
            SetVolumeActionHandler::performSetVolume(*platform.audio)));
        handlers.append(std::make_shared<ToggleVolumeMuteActionHandler>(
            ToggleVolumeMuteActionHandler::performToggleVolumeMute(*platform.audio)));
        handlers.append(std::make_shared<SwitchAudioOutputDeviceActionHandler>(*platform.audio, clock));
    }
    handlers.append(std::make_shared<SwitchInputMethodActionHandler>(platform.inputSources));
}

/// The Shortcut and translation actions, which need the application's Shortcut services.
void addShortcutActionHandlers(const Platform& platform, const ActionServices& services,
                               const std::shared_ptr<RuleActionProcessRunner>& processes,
                               QList<RuleActionRegistry::Handler>& handlers) {
    const QString folder = services.privateFolder.isEmpty() ? mivoRuntimeFolder() : services.privateFolder;
    if (services.shortcuts != nullptr) {
        for (const RuleShortcutActionOperation operation :
             {RuleShortcutActionOperation::run, RuleShortcutActionOperation::edit}) {
            handlers.append(
                std::make_shared<ShortcutActionHandler>(operation, processes, *services.shortcuts, folder));
        }
    }
    if (services.translationShortcut != nullptr && platform.languages != nullptr) {
        handlers.append(std::make_shared<TranslateTextActionHandler>(processes, *services.translationShortcut,
                                                                     *platform.languages, folder));
    }
}

} // namespace

QList<RuleActionRegistry::Handler> makeActionHandlers(const Platform& platform,
                                                      const ActionFeedbackViews& views,
                                                      const ActionServices& services) {
    const auto processes = std::make_shared<RuleActionProcessRunner>(*platform.clock, *platform.scripts);
    const StorageLocations locations = StorageLocations::standard();
    const auto files = std::make_shared<LocalFileSystem>(
        processes, LocalFileSystem::Folders{locations.homeTrashFolder(), locations.temporaryRecordsFolder()});
    static ImagelessScreenRegionCaptureController noRegionCapture;
    const RuleScreenCaptureServices capture{*platform.screenCapture, *platform.screens, *platform.windows,
                                            views.regionCapture != nullptr ? *views.regionCapture
                                                                           : noRegionCapture};
    const RuleImageCacheLocation cache{locations.screenshotsFolder(), platform.clock,
                                       locations.temporaryRecordsFolder()};
    QList<RuleActionRegistry::Handler> handlers{
        std::make_shared<RunShellScriptActionHandler>(processes),
        std::make_shared<RunAppleScriptActionHandler>(processes),
        std::make_shared<ClickMouseActionHandler>(*platform.input),
        std::make_shared<MoveMouseActionHandler>(*platform.input, *platform.screens, *platform.clock),
        std::make_shared<ScrollContentActionHandler>(*platform.input),
        std::make_shared<SimulateKeyboardInputActionHandler>(*platform.input),
        std::make_shared<InsertTextActionHandler>(
            InsertTextActionHandler::insertTextByTyping(*platform.input, *platform.workspace)),
        std::make_shared<PasteClipboardActionHandler>(
            PasteClipboardActionHandler::pasteWithKeystroke(*platform.input, *platform.workspace)),
        std::make_shared<SetClipboardActionHandler>(
            SetClipboardActionHandler::writeClipboardText(*platform.clipboard),
            platform.clipboard->callNames().write),
        std::make_shared<SetClipboardImageActionHandler>(
            SetClipboardImageActionHandler::writeClipboardImage(*platform.clipboard)),
        std::make_shared<GetSelectedTextActionHandler>(*platform.workspace, *platform.clipboard,
                                                       *platform.selectedText, *platform.clock),
        std::make_shared<GetColorAtCursorActionHandler>(*platform.input, *platform.screens,
                                                        *platform.screenCapture),
        std::make_shared<CaptureScreenOrWindowActionHandler>(capture, cache),
        std::make_shared<OCRImageActionHandler>(*platform.textRecognizer),
        std::make_shared<OCRScreenActionHandler>(capture, *platform.textRecognizer),
        std::make_shared<ConvertImageActionHandler>(cache),
        std::make_shared<CropImageActionHandler>(cache),
        std::make_shared<ResizeImageActionHandler>(cache),
    };
    for (const FilesystemMutationOperation operation :
         {FilesystemMutationOperation::createFolder, FilesystemMutationOperation::createFile,
          FilesystemMutationOperation::moveFileOrFolder, FilesystemMutationOperation::renameFileOrFolder,
          FilesystemMutationOperation::copyFile, FilesystemMutationOperation::trashFileOrFolder}) {
        handlers.append(std::make_shared<FilesystemMutationActionHandler>(operation, files));
    }
    handlers.append(std::make_shared<ReadTextFileActionHandler>(files));
    handlers.append(std::make_shared<WriteToFileActionHandler>(files));
    handlers.append(std::make_shared<OpenFileOrFolderActionHandler>(*platform.workspace, *platform.clock));
    handlers.append(std::make_shared<RevealFileOrFolderActionHandler>(*platform.workspace));
    handlers.append(std::make_shared<OpenURLActionHandler>(*platform.workspace, *platform.clock));
    if (platform.http) {
        handlers.append(
            std::make_shared<DownloadURLActionHandler>(*platform.http, *platform.clock, files, views.toasts));
    }
    handlers.append(std::make_shared<DelayActionHandler>(*platform.clock));
    handlers.append(std::make_shared<SetCustomVariableActionHandler>());
    handlers.append(std::make_shared<TransformTextActionHandler>());
    if (platform.notificationCenter != nullptr) {
        handlers.append(std::make_shared<ShowNotificationActionHandler>(*platform.notificationCenter));
    }
    if (platform.speech != nullptr && platform.languages != nullptr) {
        handlers.append(std::make_shared<SpeakTextActionHandler>(
            SpeakTextActionHandler::speakThrough(std::make_shared<RuleSpeechPresenter>(
                *platform.speech, *platform.languages, *platform.clock, views.toasts))));
    }
    if (views.prompts != nullptr) {
        handlers.append(std::make_shared<ShowConfirmationActionHandler>(*views.prompts));
        handlers.append(std::make_shared<AskForInputActionHandler>(*views.prompts));
    }
    if (views.contentPanels != nullptr) {
        handlers.append(std::make_shared<ShowContentActionHandler>(*views.contentPanels));
    }
    if (services.commonVariableObservations != nullptr) {
        handlers.append(std::make_shared<WaitUntilActionHandler>(
            *platform.clock, WaitUntilActionHandler::observing(*services.commonVariableObservations)));
    }
    if (services.controlCenter != nullptr) {
        for (const RuleControlActionHandler::Operation operation :
             {RuleControlActionHandler::Operation::stop, RuleControlActionHandler::Operation::enable,
              RuleControlActionHandler::Operation::disable}) {
            handlers.append(std::make_shared<RuleControlActionHandler>(operation, *services.controlCenter));
        }
    }
    addSystemActionHandlers(platform, views, services, handlers);
    addDesktopActionHandlers(platform, handlers);
    addSessionActionHandlers(platform, handlers);
    addShortcutActionHandlers(platform, services, processes, handlers);
    addBrowserActionHandlers(platform, views, processes, handlers);
    return handlers;
}

} // namespace mivo
