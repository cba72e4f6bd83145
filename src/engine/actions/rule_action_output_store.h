#pragma once

#include "model/document/rule_component_value.h"
#include "model/variables/rule_variable_reference.h"

#include <QHash>
#include <QUuid>
#include <optional>

namespace mivo {

/// The values the actions of one run have produced so far, keyed by the full reference of
/// each output (its producing node and instance and its current key). One per run, made and
/// dropped with it; runs never see each other's outputs. Main thread.
class RuleActionOutputStore final {
public:
    /// Stores each output under its producer and the current form of its key, replacing what
    /// the same reference held.
    void record(const RuleComponentValue::Dictionary& outputs, const QUuid& nodeID, const QUuid& instanceID);
    /// The value under exactly `reference`; none for a reference that is not an action's.
    std::optional<RuleComponentValue> value(const RuleVariableReference& reference) const;

private:
    QHash<RuleVariableReference, RuleComponentValue> m_values;
};

} // namespace mivo
