#pragma once

#include "engine/triggers/rule_trigger_event_stream.h"
#include "engine/triggers/rule_trigger_subscription_key.h"
#include "support/task_helpers.h"

#include <vector>

namespace mivo::test {

inline RuleTriggerSubscriptionKey keyOf(const QString& componentKey, const QString& signature = {}) {
    return RuleTriggerSubscriptionKey{RuleComponentKey(componentKey), signature};
}

/// Takes every event queued in `stream` now.
inline std::vector<RuleTriggerEvent> takeEvents(RuleTriggerEventStream& stream) {
    std::vector<RuleTriggerEvent> events;
    while (stream.pendingCount() > 0) {
        if (auto event = runTask(stream.next())) {
            events.push_back(std::move(*event));
        }
    }
    return events;
}

} // namespace mivo::test
