#include "engine/triggers/rule_trigger_event.h"

#include "model/document/rule_component_instance.h"

namespace mivo {

RuleComponentValue::Dictionary qualifyPayloadKeys(const RuleComponentValue::Dictionary& values,
                                                  const RuleComponentKey& componentKey) {
    const QString prefix = componentKey.rawValue() + u'.';
    RuleComponentValue::Dictionary qualified;
    for (const auto& [name, value] : values) {
        qualified.insert_or_assign(name.startsWith(prefix) ? name : prefix + name, value);
    }
    return qualified;
}

RuleTriggerEvent RuleTriggerEvent::make(const RuleComponentKey& componentKey,
                                        const RuleTriggerSubscriptionKey& subscriptionKey,
                                        const QDateTime& timestamp,
                                        const RuleComponentValue::Dictionary& values,
                                        RuleLoggerDetails details) {
    details.insert_or_assign(
        QStringLiteral("event"),
        RuleLoggerLoggedValue::object({
            {QStringLiteral("source"), RuleLoggerLoggedValue::string(QStringLiteral("providerAsyncStream"))},
            {QStringLiteral("componentKey"), RuleLoggerLoggedValue::string(componentKey.rawValue())},
            {QStringLiteral("subscription"),
             RuleLoggerLoggedValue::object(subscriptionKey.logDetails(timestamp))},
        }));
    return RuleTriggerEvent{componentKey, subscriptionKey, timestamp,
                            RuleEventPayload{qualifyPayloadKeys(values, componentKey)}, std::move(details)};
}

bool RuleTriggerEvent::isFiredBy(const RuleComponentInstance& instance,
                                 const RuleComponentCatalog& catalog) const {
    if (componentKey != subscriptionKey.componentKey || instance.key != componentKey) {
        return false;
    }
    try {
        return RuleTriggerSubscriptionKey::make(instance, catalog) == subscriptionKey;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace mivo
