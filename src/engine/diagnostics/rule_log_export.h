#pragma once

#include "engine/logging/log_line_scanner.h"
#include "engine/records/rule_logger_stored_entry.h"

#include <QDir>
#include <QString>
#include <qcoro/qcorotask.h>
#include <vector>

namespace mivo {

class RuleLogger;

/// The number of newest entries the log window exports.
inline constexpr qint64 kRuleLogExportEntryCount = 3000;

/// Exports the recent execution log for a problem report: a zip archive at `destination` (only
/// its owner may read it; an existing file there is replaced in one step) holding
/// "logs.jsonl", the newest `maximumEntries` entries together with every earlier entry of the
/// oldest run among them, in file order, and "diagnostics.json", the writer's health and the
/// error met while reading the log, if any (a read error does not fail the export).
///
/// Only the first step runs on the logger's thread (the entries written so far and the log file
/// opened at that moment); the rest runs on a worker, so the logger records on meanwhile, and a
/// trim of the log cannot shift what is read. The files are staged in a folder of its own in
/// `temporaryFolder` ("mivo-export-" and a fresh UUID, private to the user), removed whatever
/// the outcome.
///
/// Throws StorageFileError (write, EEXIST) with nothing written when `destination` is the log
/// file itself (however the path is written, through a symbolic link too); StorageFileError
/// when the staging folder, the files or the archive at the destination cannot be written
/// (the destination then stays as it was); ZipArchiveError when the archive cannot be made;
/// RuleCodedError "json_non_finite_number" for an entry that cannot be encoded.
QCoro::Task<void> exportRecentLogs(RuleLogger& logger, QString destination, qint64 maximumEntries,
                                   QString temporaryFolder = QDir::tempPath());

/// The entries an export holds, in file order: the newest `maximumEntries` of the first
/// `readableSize` bytes of `file`, preceded by every earlier entry of the run of the oldest of
/// them. Empty for a maximum below 1. Blocking. Throws StorageFileError.
std::vector<RuleLoggerStoredEntry> readRecentEntries(const LogFileHandle& file, const QString& path,
                                                     qint64 readableSize, qint64 maximumEntries);

} // namespace mivo
