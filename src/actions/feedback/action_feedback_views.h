#pragma once

namespace mivo {

class ActionStatusToasts;
class ChromeWindowPickerPresenter;
class RuleContentPanels;
class RulePrompts;
class RuleScreenRegionCaptureController;
class WindowSwitcherPresenter;

/// The views through which actions show what they do: the status toasts (download, speech),
/// the content panels (show content), the prompts (confirm, ask for input), the window
/// switcher and the capture region overlay. Made by the interface and handed to the action
/// handlers by the composition; a null view is one the application does not show.
struct ActionFeedbackViews {
    ActionStatusToasts* toasts = nullptr;
    RuleContentPanels* contentPanels = nullptr;
    /// The confirmation and input prompts.
    RulePrompts* prompts = nullptr;
    WindowSwitcherPresenter* windowSwitcher = nullptr;
    /// The overlay on which the user drags a capture region when a rule runs; without it a
    /// dragged capture fails for want of an image.
    RuleScreenRegionCaptureController* regionCapture = nullptr;
    /// The browser window and tab picker; without it the browser manager actions are not offered.
    ChromeWindowPickerPresenter* browserPicker = nullptr;
};

} // namespace mivo
