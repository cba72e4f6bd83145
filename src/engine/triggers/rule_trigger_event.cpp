#include "engine/triggers/rule_trigger_event.h"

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

} // namespace mivo
