#pragma once

#include "storage/rule_backup_calendar.h"
#include "storage/rule_backup_tier.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <vector>

namespace mivo {

// The backups of the rules file as files: their folders and names, the two steps every save
// runs before it replaces the rules file, pruning each tier to its limit, and the lists that
// the listing, the restore and the recovery of a damaged rules file work from. Every path
// derives from the rules file's path: "Backups/<tier folder>" beside it, names from its stem.
// Blocking; run on the repository's queue. Failures throw StorageFileError.

/// One backup file as found on disk.
struct RuleBackupSource {
    RuleBackupTier tier = RuleBackupTier::current;
    QString path;

    friend bool operator==(const RuleBackupSource&, const RuleBackupSource&) = default;
};

/// The date a file without one counts as: older than anything.
QDateTime distantPast();
/// A UTC time in the form file names use: "2025-01-31T08-15-00Z" (whole seconds, ":" as "-").
QString fileNameTimestamp(const QDateTime& moment);

/// The rules file's name without its extension: "rules" for "rules.json".
QString ruleBackupStem(const QString& rulesFile);
/// "Backups" beside the rules file.
QString ruleBackupsFolder(const QString& rulesFile);
/// The tier's folder in "Backups"; the rules file's own folder for `current`.
QString ruleBackupTierFolder(const QString& rulesFile, RuleBackupTier tier);
/// The stem and the tier's infix ("rules.minute."): what a tier's listing matches.
QString ruleBackupTierPrefix(const QString& rulesFile, RuleBackupTier tier);
/// "rules.backup.<slot>.json" in "Latest", slot 1 to 5.
QString latestBackupPath(const QString& rulesFile, int slot);
/// "rules.backup.json" in "Latest".
QString unnumberedLatestBackupPath(const QString& rulesFile);
/// The five numbered names, slot 1 first, then the unnumbered one.
QStringList latestBackupFileNames(const QString& rulesFile);
/// A timed tier's file for a moment: "rules.minute.2025-01-31-08-15.json" and so on.
QString timedBackupPath(const QString& rulesFile, RuleBackupTier tier, const RuleBackupCalendar& calendar,
                        const QDateTime& moment);
/// "rules.before-restore.2025-01-31T08-15-00Z-<UUID>.json" in "Before Restore".
QString beforeRestoreBackupPath(const QString& rulesFile, const QDateTime& now, const QUuid& id);

/// The files of a tier folder whose names start with `prefix` and end in ".json", newest first
/// (names descending: the stamps are fixed-width). Hidden files are read too.
QStringList listTierBackups(const QString& folder, const QString& prefix);
/// Removes a tier's files beyond its limit, oldest last in name order removed first of all.
void pruneBackupTier(const QString& rulesFile, RuleBackupTier tier);
/// Every backup file: the rules file (`current`) when it exists, the numbered latest slots
/// that exist, then each timed tier and "Before Restore", newest first within a tier.
std::vector<RuleBackupSource> listBackupSources(const QString& rulesFile);
/// The backups a damaged rules file may be recovered from, best first: the six latest names in
/// "Latest", the same names directly in "Backups" (an earlier layout), then every minute,
/// hourly, daily, weekly and monthly file, newest modification first (empty when one of those
/// folders cannot be listed). Names are listed whether or not they exist. Never throws.
std::vector<RuleBackupSource> recoveryCandidates(const QString& rulesFile);

/// The file's modification time; distantPast() when it cannot be read.
QDateTime backupModificationDate(const QString& path);

/// How a backup takes the rules file's content. `link`: a further name for the file itself
/// (as linkFile, a copy where the file system has no links), only for a file that nothing
/// writes into and that is replaced whole right after, so that once it is replaced the
/// backup alone holds it.
enum class RulesFileBackup { copy, link };

/// The timed step of a save, before the rules file is replaced: the content being replaced
/// goes to the minute of its own modification time (when that name is free), to its hour
/// unless it was saved within the current hour, and to its day, week and month unless it was
/// saved today; each tier written to is pruned.
void rotateTimedBackups(const QString& rulesFile, const QDateTime& now, const RuleBackupCalendar& calendar,
                        RulesFileBackup backup = RulesFileBackup::copy);
/// The latest-copies step of a save: slots shift up by one (slot 5 drops out) and the rules
/// file is copied to slot 1 and to the unnumbered name. Nothing when there is no rules file.
void rotateLatestBackups(const QString& rulesFile, RulesFileBackup backup = RulesFileBackup::copy);

} // namespace mivo
