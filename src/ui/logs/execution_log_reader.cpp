#include "ui/logs/execution_log_reader.h"

#include "engine/logging/rule_logger.h"

namespace mivo {

QCoro::Task<RuleLogPersistenceSnapshot> RuleLoggerExecutionLogReader::prepareForReading() {
    return m_logger.prepareForReading();
}

QCoro::Task<RuleLoggerLogPage>
RuleLoggerExecutionLogReader::readPage(qint64 limit, std::optional<RuleLoggerLogCursor> before,
                                       std::optional<QString> query) {
    return m_logger.readPage(limit, before, std::move(query), std::nullopt);
}

QCoro::Task<RuleLoggerLogPage>
RuleLoggerExecutionLogReader::readLatestPage(std::optional<RuleLoggerLogCursor> after, qint64 limit,
                                             std::optional<QString> query) {
    return m_logger.readLatestPage(after, limit, std::move(query));
}

QCoro::Task<std::optional<RuleLoggerLogWriteFailure>> RuleLoggerExecutionLogReader::lastWriteFailure() {
    return m_logger.fetchLastWriteFailure();
}

} // namespace mivo
