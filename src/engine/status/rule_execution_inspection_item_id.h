#pragma once

#include "platform/uuid_key.h"

#include <QHashFunctions>
#include <QUuid>

namespace mivo {

/// One item of one run, as the editor's inspect mode names it to pick out its log entries.
struct RuleExecutionInspectionItemID {
    QUuid executionID{};
    QUuid nodeID{};
    QUuid instanceID{};

    friend bool operator==(const RuleExecutionInspectionItemID&,
                           const RuleExecutionInspectionItemID&) = default;
};

inline size_t qHash(const RuleExecutionInspectionItemID& id, size_t seed = 0) noexcept {
    return qHashMulti(seed, UuidKey(id.executionID), UuidKey(id.nodeID), UuidKey(id.instanceID));
}

} // namespace mivo
