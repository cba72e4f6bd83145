#pragma once

#include "engine/logging/rule_log_persistence_writer.h"
#include "engine/logging/rule_log_reader.h"
#include "engine/records/rule_logger_log_write_failure.h"

#include <optional>
#include <qcoro/qcorotask.h>

namespace mivo {

class RuleLogger;

/// The reads of the execution log the log window makes. Awaited from the main thread; the
/// reading itself happens off it. A read that fails throws.
class ExecutionLogReader {
public:
    virtual ~ExecutionLogReader() = default;

    /// Lets the next reads see every entry written so far.
    virtual QCoro::Task<RuleLogPersistenceSnapshot> prepareForReading() = 0;
    /// Up to `limit` entries matching `query` before `before` (the end without one), oldest
    /// first.
    virtual QCoro::Task<RuleLoggerLogPage> readPage(qint64 limit, std::optional<RuleLoggerLogCursor> before,
                                                    std::optional<QString> query) = 0;
    /// Up to `limit` entries matching `query` after `after` (the start without one), oldest
    /// first.
    virtual QCoro::Task<RuleLoggerLogPage> readLatestPage(std::optional<RuleLoggerLogCursor> after,
                                                          qint64 limit, std::optional<QString> query) = 0;
    /// The logger's last failed write, if any.
    virtual QCoro::Task<std::optional<RuleLoggerLogWriteFailure>> lastWriteFailure() = 0;
};

/// The reads through the application's rule logger, which must outlive it.
class RuleLoggerExecutionLogReader final : public ExecutionLogReader {
public:
    explicit RuleLoggerExecutionLogReader(RuleLogger& logger)
        : m_logger(logger) {}

    QCoro::Task<RuleLogPersistenceSnapshot> prepareForReading() override;
    QCoro::Task<RuleLoggerLogPage> readPage(qint64 limit, std::optional<RuleLoggerLogCursor> before,
                                            std::optional<QString> query) override;
    QCoro::Task<RuleLoggerLogPage> readLatestPage(std::optional<RuleLoggerLogCursor> after, qint64 limit,
                                                  std::optional<QString> query) override;
    QCoro::Task<std::optional<RuleLoggerLogWriteFailure>> lastWriteFailure() override;

private:
    RuleLogger& m_logger;
};

} // namespace mivo
