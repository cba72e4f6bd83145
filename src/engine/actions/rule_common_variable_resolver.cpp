#include "engine/actions/rule_common_variable_resolver.h"

#include "engine/triggers/rule_trigger_event.h"
#include "model/definitions/rule_component_support_state.h"

namespace mivo {

namespace {

RuleCommonVariableResolver::ValueProvider& liveValueProvider() {
    static RuleCommonVariableResolver::ValueProvider provider;
    return provider;
}

} // namespace

void RuleCommonVariableResolver::setLiveValueProvider(ValueProvider provider) {
    liveValueProvider() = std::move(provider);
}

std::optional<RuleComponentValue> RuleCommonVariableResolver::value(const QString& key,
                                                                    const RuleTriggerEvent* event,
                                                                    const QDateTime& date) const {
    if (key == kTriggerNameKey) {
        if (event == nullptr || !catalog || event->componentKey != event->subscriptionKey.componentKey) {
            return std::nullopt;
        }
        const RuleComponentDefinition* definition = catalog->definition(event->componentKey);
        if (definition == nullptr || definition->kind != RuleComponentKind::trigger) {
            return std::nullopt;
        }
        return RuleComponentValue::string(localizedComponentTitle(*definition));
    }
    if (fixedSnapshot) {
        const auto found = fixedSnapshot->find(key);
        return found == fixedSnapshot->end() ? std::nullopt : std::optional(found->second);
    }
    if (valueProvider) {
        return valueProvider(key, date);
    }
    if (const ValueProvider& live = liveValueProvider()) {
        return live(key, date);
    }
    return std::nullopt;
}

} // namespace mivo
