#pragma once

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
    return qHashMulti(seed, id.executionID, id.nodeID, id.instanceID);
}

} // namespace mivo
