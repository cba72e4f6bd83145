#pragma once

#include "actions/feedback/action_feedback_views.h"
#include "engine/actions/rule_action_registry.h"

#include <QList>

namespace mivo {

struct Platform;

/// Every action handler of the application, each once, ready for the RuleActionRegistry: the
/// one place that names the action kinds the engine can run. Handlers keep the platform's
/// services and the feedback views, which must outlive them.
QList<RuleActionRegistry::Handler> makeActionHandlers(const Platform& platform,
                                                      const ActionFeedbackViews& views = {});

} // namespace mivo
