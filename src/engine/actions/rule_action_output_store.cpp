#include "engine/actions/rule_action_output_store.h"

#include "model/document/rule_component_key.h"

namespace mivo {

void RuleActionOutputStore::record(const RuleComponentValue::Dictionary& outputs, const QUuid& nodeID,
                                   const QUuid& instanceID) {
    for (const auto& [key, value] : outputs) {
        m_values.insert(RuleVariableReference{.source = RuleVariableReference::Source::action,
                                              .producerNodeID = nodeID,
                                              .producerInstanceID = instanceID,
                                              .key = RuleComponentKey::currentKey(key)},
                        value);
    }
}

std::optional<RuleComponentValue> RuleActionOutputStore::value(const RuleVariableReference& reference) const {
    if (reference.source != RuleVariableReference::Source::action || m_values.isEmpty()) {
        return std::nullopt;
    }
    const auto found = m_values.constFind(reference);
    return found == m_values.constEnd() ? std::nullopt : std::optional(*found);
}

} // namespace mivo
