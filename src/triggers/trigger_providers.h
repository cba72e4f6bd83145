#pragma once

#include "engine/triggers/rule_trigger_provider.h"

#include <functional>
#include <memory>
#include <vector>

namespace mivo {

class AppleScriptTriggerDispatcher;
class LiveCommonVariables;
struct Platform;

/// What the trigger providers are made from. Everything referenced must outlive them.
struct TriggerProviderInputs {
    const Platform& platform;
    /// The dispatcher the script-command listener's handler feeds; the script providers
    /// register with it.
    std::shared_ptr<AppleScriptTriggerDispatcher> scriptCommands;
    /// The monitors the common variables run on (applications, the focused window and the
    /// like): providers watching the same source share them, so one change is seen once.
    LiveCommonVariables& commonVariables;
    /// Whether one of this program's editable text fields has the keyboard focus: typing
    /// there never completes a typed-string target. Empty means never.
    std::function<bool()> isEditingOwnTextView = {};
};

/// Every trigger provider of the application, each once, in the order the engine assembly
/// hands them to the trigger registry: the one place that names the trigger kinds that can
/// fire.
std::vector<std::shared_ptr<RuleTriggerProvider>> makeTriggerProviders(const TriggerProviderInputs& inputs);

} // namespace mivo
