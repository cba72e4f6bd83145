#pragma once

#include "storage/rule_recovery_report.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

namespace mivo {

// Recovery of a damaged rules file at load. Both ways first keep the damaged bytes in a
// quarantine file beside the rules file and then replace the rules file atomically (through its
// link, where it is one: linkedFileTarget); both re-read the rules file just before and stop,
// writing nothing, when it no longer holds the damaged bytes (another process wrote it
// meanwhile). Blocking; run on the repository's queue.

/// Writes `bytes` to "<stem>.corrupt-<UTC time>-<UUID>.json" beside the rules file and returns
/// that name. Throws StorageFileError.
QString quarantineRuleFile(const QByteArray& bytes, const QString& rulesFile, const QDateTime& now);

/// Puts the first valid backup candidate in place of the rules file, byte for byte. Candidates
/// that are missing, unreadable or invalid, or that cannot be quarantined or written, are
/// skipped. Nothing when none is left. Throws only RuleRepositoryError::primaryChangedDuringRecovery().
std::optional<RuleLoadResult> recoverFromBackups(const QByteArray& damaged, const QString& rulesFile,
                                                 const QDateTime& now);

/// Keeps what is sound of the damaged document: the first group and rule of each id, rules
/// whose tree is valid (a rule of a missing group moves to the top level), and writes that.
/// Nothing when the document is of another version or nothing is left. The report names every
/// dropped rule and group. Throws RuleRepositoryError for bytes that do not decode,
/// RuleRepositoryError::primaryChangedDuringRecovery(), StorageFileError.
std::optional<RuleLoadResult> repairRuleFile(const QByteArray& damaged, const QString& rulesFile,
                                             const QDateTime& now);

} // namespace mivo
