#pragma once

#include "engine/triggers/rule_trigger_provider.h"

#include <memory>
#include <vector>

namespace mivo {

class AppleScriptTriggerDispatcher;
struct Platform;

/// Every trigger provider of the application, each once, in the order the engine assembly
/// hands them to the trigger registry: the one place that names the trigger kinds that can
/// fire. Providers keep the platform's services, which must outlive them; the script
/// providers register with `scriptCommands`, the dispatcher the listener's handler feeds.
std::vector<std::shared_ptr<RuleTriggerProvider>>
makeTriggerProviders(const Platform& platform,
                     const std::shared_ptr<AppleScriptTriggerDispatcher>& scriptCommands);

} // namespace mivo
