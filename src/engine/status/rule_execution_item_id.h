#pragma once

#include "platform/uuid_key.h"

#include <QHashFunctions>
#include <QUuid>

namespace mivo {

/// One item of a run: a component instance inside a node. The key of every item-status map.
struct RuleExecutionItemID {
    QUuid nodeID{};
    QUuid instanceID{};

    friend bool operator==(const RuleExecutionItemID&, const RuleExecutionItemID&) = default;
};

inline size_t qHash(const RuleExecutionItemID& id, size_t seed = 0) noexcept {
    return qHashMulti(seed, UuidKey(id.nodeID), UuidKey(id.instanceID));
}

} // namespace mivo
