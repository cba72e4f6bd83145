#include "ui/logs/execution_log_scope.h"

namespace mivo {

std::optional<QString> ExecutionLogScope::searchQuery() const {
    if (!m_executionID) {
        return std::nullopt;
    }
    return m_executionID->toString(QUuid::WithoutBraces).toUpper();
}

} // namespace mivo
