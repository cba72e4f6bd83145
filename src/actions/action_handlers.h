#pragma once

#include "actions/feedback/action_feedback_views.h"
#include "engine/actions/rule_action_registry.h"

#include <QList>

namespace mivo {

class CommonVariableObservationCenter;
class RuleControlCenter;
struct Platform;

/// The engine's own services that some actions reach: the rule-control centre (stop, enable
/// and disable rules) and the common variables' observation centre (wait until). An action
/// whose service is missing is not registered.
struct ActionEngineServices {
    RuleControlCenter* controlCenter = nullptr;
    CommonVariableObservationCenter* commonVariableObservations = nullptr;
};

/// Every action handler of the application, each once, ready for the RuleActionRegistry: the
/// one place that names the action kinds the engine can run. Handlers keep the platform's
/// services, the feedback views and the engine's services, which must outlive them.
QList<RuleActionRegistry::Handler> makeActionHandlers(const Platform& platform,
                                                      const ActionFeedbackViews& views = {},
                                                      const ActionEngineServices& engine = {});

} // namespace mivo
