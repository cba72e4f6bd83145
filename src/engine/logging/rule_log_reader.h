#pragma once

#include "engine/logging/log_line_scanner.h"
#include "engine/records/rule_logger_stored_entry.h"

#include <QString>
#include <QUuid>
#include <optional>
#include <vector>

namespace mivo {

// Reading the execution log back in pages without loading it whole: older pages backwards from
// a cursor, newly appended entries forwards from one, each narrowed by a free-text query or to
// one run. Reads go up to a readable size (the writer's count when the reader prepared) and
// never beyond. Blocking; they run on the logger's thread. Open and read errors throw
// StorageFileError; lines that are empty, cut off or undecodable are skipped and count for
// nothing.

/// A byte offset into the log file: the start of a line, or the end of its readable part.
struct RuleLoggerLogCursor {
    quint64 offset = 0;
    friend bool operator==(const RuleLoggerLogCursor&, const RuleLoggerLogCursor&) = default;
};

/// One read of the log.
struct RuleLoggerLogPage {
    /// In file order, oldest first.
    std::vector<RuleLoggerStoredEntry> entries;
    /// Backward reads: where the next older page ends (the oldest entry's line start); none when
    /// nothing was read or that line starts the file.
    std::optional<RuleLoggerLogCursor> nextCursor;
    /// The end of the readable part of the file.
    RuleLoggerLogCursor endCursor;
    /// Forward reads: where the next forward read goes on when it cannot simply go on at
    /// `endCursor` (the limit stopped the read, or the last line is not complete yet).
    std::optional<RuleLoggerLogCursor> nextIncrementalCursor;
};

/// Lines read per page when a whole run is read back.
inline constexpr qint64 kRuleLogExecutionPageSize = 256;

/// Whether `entry` belongs to `run` (when given) and contains `query` (trimmed; ignoring case)
/// in its rule's title, its rule's id or its run's id. An absent or blank query matches all.
bool matchesRuleLogFilter(const RuleLoggerStoredEntry& entry, const std::optional<QString>& query,
                          const std::optional<QUuid>& run);

/// Up to `limit` matching entries before `cursor` (before the readable end without one).
RuleLoggerLogPage readRuleLogPage(const QString& path, qint64 readableSize, qint64 limit,
                                  std::optional<RuleLoggerLogCursor> cursor,
                                  const std::optional<QString>& query, const std::optional<QUuid>& run);
/// The same from a file already open, so that several reads see one file however the log is
/// replaced meanwhile (`path` only names it in errors).
RuleLoggerLogPage readRuleLogPage(const LogFileHandle& file, const QString& path, qint64 readableSize,
                                  qint64 limit, std::optional<RuleLoggerLogCursor> cursor,
                                  const std::optional<QString>& query, const std::optional<QUuid>& run);

/// Up to `limit` matching entries after `cursor` (from the start without one, or when it lies
/// beyond the readable end: the file was trimmed meanwhile).
RuleLoggerLogPage readLatestRuleLogPage(const QString& path, qint64 readableSize,
                                        std::optional<RuleLoggerLogCursor> cursor, qint64 limit,
                                        const std::optional<QString>& query);

/// Every entry of `run`, in file order.
std::vector<RuleLoggerStoredEntry> readRuleLogExecutionEntries(const QString& path, qint64 readableSize,
                                                               const QUuid& run);
/// Every entry of `run` before `before` (the readable end without one), in file order, from a
/// file already open.
std::vector<RuleLoggerStoredEntry>
readRuleLogExecutionEntries(const LogFileHandle& file, const QString& path, qint64 readableSize,
                            const QUuid& run, std::optional<RuleLoggerLogCursor> before = std::nullopt);

} // namespace mivo
