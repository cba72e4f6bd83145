#pragma once

#include <QLatin1StringView>

namespace mivo {

/// The key of every action the catalogue defines, written once: the definition, its handler and
/// the handler's registration all name it through these. Each converts to QString and compares
/// with one directly; a `RuleComponentKey` is made from it.
namespace ActionKeys {

inline constexpr QLatin1StringView applicationActivate{"action.application.activate"};
inline constexpr QLatin1StringView applicationHide{"action.application.hide"};
inline constexpr QLatin1StringView applicationLaunch{"action.application.launch"};
inline constexpr QLatin1StringView applicationQuit{"action.application.quit"};
inline constexpr QLatin1StringView applicationShow{"action.application.show"};
inline constexpr QLatin1StringView applicationToggleVisibility{"action.application.toggle-visibility"};
inline constexpr QLatin1StringView chromeCloseCurrentTab{"action.integration.chrome.close-current-tab"};
inline constexpr QLatin1StringView chromeCloseCurrentWindow{"action.integration.chrome.close-current-window"};
inline constexpr QLatin1StringView chromeGetCurrentTab{"action.integration.chrome.get-current-tab"};
inline constexpr QLatin1StringView chromeGetCurrentWindow{"action.integration.chrome.get-current-window"};
inline constexpr QLatin1StringView chromeNavigateCurrentTab{"action.integration.chrome.navigate-current-tab"};
inline constexpr QLatin1StringView chromeOpenNewTab{"action.integration.chrome.open-new-tab"};
inline constexpr QLatin1StringView chromeOpenNewWindow{"action.integration.chrome.open-new-window"};
inline constexpr QLatin1StringView chromeReloadCurrentTab{"action.integration.chrome.reload-current-tab"};
inline constexpr QLatin1StringView chromeRunJavaScript{"action.integration.chrome.run-java-script"};
inline constexpr QLatin1StringView chromeSelectNextTab{"action.integration.chrome.select-next-tab"};
inline constexpr QLatin1StringView chromeSelectPreviousTab{"action.integration.chrome.select-previous-tab"};
inline constexpr QLatin1StringView chromeShowWindowAndTabManager{
    "action.integration.chrome.show-window-and-tab-manager"};
inline constexpr QLatin1StringView chromeSwitchNextWindow{"action.integration.chrome.switch-next-window"};
inline constexpr QLatin1StringView chromeSwitchPreviousWindow{
    "action.integration.chrome.switch-previous-window"};
inline constexpr QLatin1StringView clipboardPaste{"action.clipboard.paste"};
inline constexpr QLatin1StringView clipboardSet{"action.clipboard.set"};
inline constexpr QLatin1StringView clipboardSetImage{"action.clipboard.set-image"};
inline constexpr QLatin1StringView controlDelay{"action.control.delay"};
inline constexpr QLatin1StringView controlDisableRule{"action.control.disable-rule"};
inline constexpr QLatin1StringView controlEnableRule{"action.control.enable-rule"};
inline constexpr QLatin1StringView controlStopRule{"action.control.stop-rule"};
inline constexpr QLatin1StringView controlWaitUntil{"action.control.wait-until"};
inline constexpr QLatin1StringView desktopCreateSpace{"action.desktop.create-space"};
inline constexpr QLatin1StringView desktopRemoveSpace{"action.desktop.remove-space"};
inline constexpr QLatin1StringView desktopSwitchSpace{"action.desktop.switch-space"};
inline constexpr QLatin1StringView desktopToggleMissionControl{"action.desktop.toggle-mission-control"};
inline constexpr QLatin1StringView desktopToggleShowingDesktop{"action.desktop.toggle-showing-desktop"};
inline constexpr QLatin1StringView editShortcut{"action.edit-shortcut"};
inline constexpr QLatin1StringView feedbackAskForInput{"action.feedback.ask-for-input"};
inline constexpr QLatin1StringView feedbackShowConfirmation{"action.feedback.show-confirmation"};
inline constexpr QLatin1StringView feedbackShowNotification{"action.feedback.show-notification"};
inline constexpr QLatin1StringView feedbackShowTextOrImage{"action.feedback.show-text-or-image"};
inline constexpr QLatin1StringView feedbackSpeakText{"action.feedback.speak-text"};
inline constexpr QLatin1StringView fileCopy{"action.file.copy"};
inline constexpr QLatin1StringView fileCreate{"action.file.create"};
inline constexpr QLatin1StringView fileMove{"action.file.move"};
inline constexpr QLatin1StringView fileOpen{"action.file.open"};
inline constexpr QLatin1StringView fileReadText{"action.file.read-text"};
inline constexpr QLatin1StringView fileRename{"action.file.rename"};
inline constexpr QLatin1StringView fileReveal{"action.file.reveal"};
inline constexpr QLatin1StringView fileTrash{"action.file.trash"};
inline constexpr QLatin1StringView fileWrite{"action.file.write"};
inline constexpr QLatin1StringView folderCreate{"action.folder.create"};
inline constexpr QLatin1StringView imageCaptureScreenOrWindow{"action.image.capture-screen-or-window"};
inline constexpr QLatin1StringView imageConvert{"action.image.convert"};
inline constexpr QLatin1StringView imageCrop{"action.image.crop"};
inline constexpr QLatin1StringView imageGetColorUnderPointer{"action.image.get-color-under-pointer"};
inline constexpr QLatin1StringView imageRecognizeTextInImage{"action.image.recognize-text-in-image"};
inline constexpr QLatin1StringView imageRecognizeTextOnScreen{"action.image.recognize-text-on-screen"};
inline constexpr QLatin1StringView imageResize{"action.image.resize"};
inline constexpr QLatin1StringView runAppleScript{"action.run-apple-script"};
inline constexpr QLatin1StringView runShellScript{"action.run-shell-script"};
inline constexpr QLatin1StringView runShortcut{"action.run-shortcut"};
inline constexpr QLatin1StringView safariCloseCurrentTab{"action.integration.safari.close-current-tab"};
inline constexpr QLatin1StringView safariCloseCurrentWindow{"action.integration.safari.close-current-window"};
inline constexpr QLatin1StringView safariGetCurrentTab{"action.integration.safari.get-current-tab"};
inline constexpr QLatin1StringView safariGetCurrentWindow{"action.integration.safari.get-current-window"};
inline constexpr QLatin1StringView safariNavigateCurrentTab{"action.integration.safari.navigate-current-tab"};
inline constexpr QLatin1StringView safariOpenNewTab{"action.integration.safari.open-new-tab"};
inline constexpr QLatin1StringView safariOpenNewWindow{"action.integration.safari.open-new-window"};
inline constexpr QLatin1StringView safariReloadCurrentTab{"action.integration.safari.reload-current-tab"};
inline constexpr QLatin1StringView safariRunJavaScript{"action.integration.safari.run-java-script"};
inline constexpr QLatin1StringView safariSelectNextTab{"action.integration.safari.select-next-tab"};
inline constexpr QLatin1StringView safariSelectPreviousTab{"action.integration.safari.select-previous-tab"};
inline constexpr QLatin1StringView safariShowWindowAndTabManager{
    "action.integration.safari.show-window-and-tab-manager"};
inline constexpr QLatin1StringView safariSwitchNextWindow{"action.integration.safari.switch-next-window"};
inline constexpr QLatin1StringView safariSwitchPreviousWindow{
    "action.integration.safari.switch-previous-window"};
inline constexpr QLatin1StringView systemClickMouse{"action.system.click-mouse"};
inline constexpr QLatin1StringView systemLockScreen{"action.system.lock-screen"};
inline constexpr QLatin1StringView systemMoveMouse{"action.system.move-mouse"};
inline constexpr QLatin1StringView systemMuteOrUnmuteAudio{"action.system.mute-or-unmute-audio"};
inline constexpr QLatin1StringView systemRestartComputer{"action.system.restart-computer"};
inline constexpr QLatin1StringView systemScrollContent{"action.system.scroll-content"};
inline constexpr QLatin1StringView systemSetSystemAppearance{"action.system.set-system-appearance"};
inline constexpr QLatin1StringView systemSetVolume{"action.system.set-volume"};
inline constexpr QLatin1StringView systemShutDownComputer{"action.system.shut-down-computer"};
inline constexpr QLatin1StringView systemSleepComputer{"action.system.sleep-computer"};
inline constexpr QLatin1StringView systemStartScreenSaver{"action.system.start-screen-saver"};
inline constexpr QLatin1StringView systemSwitchAudioOutputDevice{"action.system.switch-audio-output-device"};
inline constexpr QLatin1StringView systemSwitchInputMethod{"action.system.switch-input-method"};
inline constexpr QLatin1StringView systemTypeTextOrPressKeys{"action.system.type-text-or-press-keys"};
inline constexpr QLatin1StringView textGetSelected{"action.text.get-selected"};
inline constexpr QLatin1StringView textInsert{"action.text.insert"};
inline constexpr QLatin1StringView textTransform{"action.text.transform"};
inline constexpr QLatin1StringView textTranslate{"action.text.translate"};
inline constexpr QLatin1StringView variableSetCustom{"action.variable.set-custom"};
/// The start of every custom variable's key: a set-custom-variable instance's variable is this,
/// the instance's id as lower-case hyphenated text and ".value" (`customVariableKey`).
inline constexpr QLatin1StringView customVariablePrefix{"action.set-custom-variable."};
inline constexpr QLatin1StringView webDownloadFromURL{"action.web.download-from-url"};
inline constexpr QLatin1StringView webOpenURL{"action.web.open-url"};
inline constexpr QLatin1StringView windowActivate{"action.window.activate"};
inline constexpr QLatin1StringView windowClose{"action.window.close"};
inline constexpr QLatin1StringView windowMinimize{"action.window.minimize"};
inline constexpr QLatin1StringView windowMoveToScreen{"action.window.move-to-screen"};
inline constexpr QLatin1StringView windowSetFullScreen{"action.window.set-full-screen"};
inline constexpr QLatin1StringView windowShowWindowSwitcher{"action.window.show-window-switcher"};

} // namespace ActionKeys

} // namespace mivo
