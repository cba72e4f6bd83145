#pragma once

#include "engine/triggers/typed_string_trigger_support.h"

#include <utility>
#include <vector>

namespace mivo::test {

/// The subscription key of a typed-string target, as the key builder makes it.
inline RuleTriggerSubscriptionKey typedStringKey(const QString& target, TypedStringMatchCase matchCase) {
    return RuleTriggerSubscriptionKey{TypedStringTriggerSupport::componentKey(),
                                      TypedStringTriggerSupport::subscriptionSignature(target, matchCase)};
}

/// The decoded subscriptions of `targets`, under their keys.
inline TypedStringTriggerSupport::Subscriptions
typedStringSubscriptions(const std::vector<std::pair<QString, TypedStringMatchCase>>& targets) {
    TypedStringTriggerSupport::Subscriptions subscriptions;
    for (const auto& [target, matchCase] : targets) {
        const RuleTriggerSubscriptionKey key = typedStringKey(target, matchCase);
        subscriptions.emplace(key, *TypedStringTriggerSupport::decodeSubscription(key.signature));
    }
    return subscriptions;
}

} // namespace mivo::test
