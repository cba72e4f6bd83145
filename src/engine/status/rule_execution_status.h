#pragma once

#include "engine/status/rule_execution_activity_snapshot.h"
#include "engine/status/rule_execution_snapshot.h"

#include <variant>

namespace mivo {

/// A rule's status as the interface shows it: a run in progress, or the last finished run.
class RuleExecutionStatus final {
public:
    static RuleExecutionStatus activity(RuleExecutionActivitySnapshot snapshot) {
        return RuleExecutionStatus(std::move(snapshot));
    }
    static RuleExecutionStatus completed(RuleExecutionSnapshot snapshot) {
        return RuleExecutionStatus(std::move(snapshot));
    }

    /// The snapshot of the case, or nullptr for the other case.
    const RuleExecutionActivitySnapshot* activitySnapshot() const {
        return std::get_if<RuleExecutionActivitySnapshot>(&m_payload);
    }
    const RuleExecutionSnapshot* completedSnapshot() const {
        return std::get_if<RuleExecutionSnapshot>(&m_payload);
    }

    /// The run of the snapshot carried.
    const QUuid& executionID() const {
        return std::visit([](const auto& snapshot) -> const QUuid& { return snapshot.executionID; },
                          m_payload);
    }

private:
    using Payload = std::variant<RuleExecutionActivitySnapshot, RuleExecutionSnapshot>;

    explicit RuleExecutionStatus(Payload payload)
        : m_payload(std::move(payload)) {}

    Payload m_payload;
};

} // namespace mivo
