#pragma once

#include "model/document/rule_file.h"
#include "storage/file_operations.h"
#include "storage/handled_storage_error.h"
#include "storage/rule_backup_calendar.h"
#include "storage/rule_backup_snapshot.h"
#include "storage/rule_backups.h"
#include "storage/rule_recovery_report.h"
#include "storage/storage_locations.h"

#include <QDateTime>
#include <functional>
#include <optional>
#include <vector>

namespace mivo {

// The work of the repository's four operations, run one at a time on its queue (blocking).
// Each prepares the storage first; errors of the image cache are appended to `handled`
// instead of failing the operation. Errors: StorageFileError, RuleRepositoryError, the
// recovery and restore cases of RuleRepositoryError, and the encoder's RuleCodedError.

/// The bytes of the rules file as this repository last read or wrote them, known to be a
/// valid document: their size and a 128-bit content hash, and the version of the file that
/// held them where it is known to change with any write. It tells the repository's own file
/// from one changed since, not a forged one; it lets a save skip checking a file it already
/// stands behind. Touched only on the repository's queue.
class RuleFileMemory final {
public:
    // Over blocks of a fixed size, so that bytes in memory and a file read or written in blocks
    // give the same fingerprint.
    class Hashing;
    static constexpr qsizetype kBlockBytes = qsizetype(1) << 20;

    void remember(const QByteArray& bytes);
    /// The bytes given to `hashing` in blocks of kBlockBytes, as the file of `version` (a
    /// StagedFile's, which changes with any write) holds them.
    void remember(const Hashing& hashing, const FileVersion& version);
    void forget() {
        m_known.reset();
        m_version.reset();
    }
    /// Whether `bytes` are the remembered ones.
    bool holds(const QByteArray& bytes) const;
    /// Whether the bytes given to `hashing` are the remembered ones.
    bool holds(const Hashing& hashing) const;
    /// Whether the file at `path` holds the remembered bytes: without reading it when it is
    /// still the remembered version, else read through a small buffer rather than whole.
    /// Throws StorageFileError (read) when something is remembered.
    bool holdsFile(const QString& path) const;
    /// Whether the file at `path` is still the very version remembered: the file written here,
    /// untouched since.
    bool holdsUnchangedFile(const QString& path) const;

private:
    struct Fingerprint {
        qint64 size = 0;
        size_t first = 0;
        size_t second = 0;
        friend bool operator==(const Fingerprint&, const Fingerprint&) = default;
    };
    static Fingerprint fingerprint(const QByteArray& bytes);

    std::optional<Fingerprint> m_known;
    std::optional<FileVersion> m_version;
};

/// What an operation works with, copied into the queued call.
struct RuleStorageContext {
    StorageLocations locations;
    RuleBackupCalendar calendar;
    /// The current time, read from the clock on the main thread when the operation was queued.
    QDateTime now;
    /// The repository's memory of its rules file; none: every save checks the file in full.
    RuleFileMemory* memory = nullptr;
    /// Called by a restore after its first look at the rules file and before its last, when the
    /// backup is staged: where another process may write the file meanwhile. None in the
    /// application; a test writes the file there.
    std::function<void()> whileRestoring{};

    QString rulesFile() const { return locations.rulesFile(); }
};

/// Reads the rules file: an empty document when there is none (nothing written); a document of
/// another version fails untouched, and so does a file that cannot be read (a link that leads
/// nowhere too: linkedFileTarget), is no regular file or is too large (readRuleFileBytes); a
/// damaged one is recovered from a backup, else repaired, its bytes quarantined first, and the
/// result says so.
RuleLoadResult loadRules(const RuleStorageContext& context, std::vector<HandledStorageError>& handled);

/// Checks and encodes `file`, backs up the file it replaces (the timed tiers, then the latest
/// slots), then replaces the rules file atomically: through its link, where it is one, in the
/// folder of the file the link leads to (linkedFileTarget), the link and the backups staying.
/// A rules file on disk that does not read as a valid document is never overwritten: the save
/// fails with its error. The check is skipped only for the very bytes the context's memory
/// holds, and the file is not even read while it is still the version the last save wrote; its
/// backups are then hard links to it. A document whose bytes that file already holds writes
/// nothing: the file and its backups stay as they are.
void saveRules(const RuleStorageContext& context, const RuleFile& file,
               std::vector<HandledStorageError>& handled);

/// Every restore point: the rules file first, then each tier in order, newest first.
std::vector<RuleBackupSnapshot> listRuleBackups(const RuleStorageContext& context,
                                                std::vector<HandledStorageError>& handled);

/// Puts the backup named by `backupID` in place of the rules file, byte for byte, after keeping
/// `current` in "Before Restore" (unless a backup already holds it). Stops, leaving the rules
/// file alone, when it changed since it was checked. Returns the restored document.
RuleFile restoreRuleBackup(const RuleStorageContext& context, const QString& backupID,
                           const RuleFile& current, std::vector<HandledStorageError>& handled);

/// The listing's view of one file. Never fails: what cannot be read shows in the snapshot.
RuleBackupSnapshot makeBackupSnapshot(const RuleBackupSource& source, const std::optional<RuleFile>& current);

/// Keeps `file` (encoded as `encoded`) in "Before Restore" unless a backup of any tier already
/// holds that document, then prunes the tier to five.
void writeBeforeRestoreBackup(const RuleStorageContext& context, const RuleFile& file,
                              const QByteArray& encoded);

} // namespace mivo
