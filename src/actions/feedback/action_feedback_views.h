#pragma once

namespace mivo {

class ActionStatusToasts;
class RuleContentPanels;
class RulePrompts;

/// The views through which actions show what they do: the status toasts (download, speech)
/// the content panels (show content) and the prompts (confirm, ask for input). Made by the interface and
/// handed to the action handlers by the composition; a null view is one the application does not show.
struct ActionFeedbackViews {
    ActionStatusToasts* toasts = nullptr;
    RuleContentPanels* contentPanels = nullptr;
    /// The confirmation and input prompts.
    RulePrompts* prompts = nullptr;
};

} // namespace mivo
