#pragma once

#include <QString>
#include <QUuid>
#include <optional>

namespace mivo {

/// What the log window shows: one run, or every run.
class ExecutionLogScope final {
public:
    static ExecutionLogScope all() { return ExecutionLogScope(std::nullopt); }
    static ExecutionLogScope execution(const QUuid& executionID) { return ExecutionLogScope(executionID); }

    /// The run of an `execution` scope; none for `all`.
    const std::optional<QUuid>& executionID() const { return m_executionID; }
    /// The search query the scope gives the log: the run id's upper-case text, none for `all`.
    std::optional<QString> searchQuery() const;

    friend bool operator==(const ExecutionLogScope&, const ExecutionLogScope&) = default;

private:
    explicit ExecutionLogScope(std::optional<QUuid> executionID)
        : m_executionID(executionID) {}

    std::optional<QUuid> m_executionID;
};

} // namespace mivo
