#pragma once

#include "actions/feedback/action_feedback_views.h"
#include "engine/actions/rule_action_registry.h"

#include <QList>

namespace mivo {

class CommonVariableObservationCenter;
class RuleControlCenter;
struct Platform;
class RuleShortcutCatalog;
class SystemWindowFocusOrder;
class WindowSwitcherWindowList;
class TranslationShortcutCheck;

/// The application's and the engine's services that some actions share with the rest of it.
/// An action whose service is missing (a partial setup in a test) is left out.
struct ActionServices {
    /// The user's Shortcuts, listed afresh by the Shortcut actions.
    RuleShortcutCatalog* shortcuts = nullptr;
    TranslationShortcutCheck* translationShortcut = nullptr;
    /// Where the actions put the files they hand to other programs; empty: Mivo's runtime folder
    /// (`mivoRuntimeFolder()`).
    QString privateFolder = {};
    /// Stops, enables and disables rules.
    RuleControlCenter* controlCenter = nullptr;
    /// Watches common variables (wait until).
    CommonVariableObservationCenter* commonVariableObservations = nullptr;
    /// The window switcher's list and the focus order it shares (the switcher action, which also
    /// needs the switcher's panel among the feedback views).
    WindowSwitcherWindowList* switcherWindows = nullptr;
    SystemWindowFocusOrder* focusOrder = nullptr;
};

/// Every action handler of the application, each once, ready for the RuleActionRegistry: the
/// one place that names the action kinds the engine can run. Handlers keep the platform's
/// services, the feedback views and the shared services, which must outlive them.
QList<RuleActionRegistry::Handler> makeActionHandlers(const Platform& platform,
                                                      const ActionFeedbackViews& views = {},
                                                      const ActionServices& services = {});

} // namespace mivo
