#include "storage/rule_storage_operations.h"

#include "model/document/rule_repository_error.h"
#include "model/json/parallel_runs.h"
#include "storage/file_operations.h"
#include "storage/linked_file.h"
#include "storage/rule_file_coding.h"
#include "storage/rule_file_recovery.h"
#include "storage/storage_file_error.h"
#include "storage/storage_preparation.h"

#include <QFileInfo>
#include <QHashFunctions>
#include <QUuid>
#include <algorithm>
#include <bit>

namespace mivo {

namespace {

void prepare(const RuleStorageContext& context, std::vector<HandledStorageError>& handled) {
    std::vector<HandledStorageError> cache = prepareStorage(context.locations, context.now);
    handled.insert(handled.end(), cache.begin(), cache.end());
}

QString snapshotID(const RuleBackupSource& source) {
    return ruleBackupTierRawValue(source.tier) + QLatin1Char(':') + QFileInfo(source.path).fileName();
}

std::optional<RuleFile> readValidDocument(const QString& path) {
    try {
        return decodeValidatedRules(readRuleFileBytes(path));
    } catch (const RuleCodedError&) {
        return std::nullopt;
    }
}

HandledStorageError recoveryEvent(const RuleRecoveryReport& report) {
    if (report.method == RuleRecoveryReport::Method::restoredFromBackup) {
        return {QStringLiteral("rules_file_recovered_from_backup"), {}};
    }
    return {QStringLiteral("rules_file_repaired"),
            {{QStringLiteral("droppedRules"), qint64(report.droppedRules.size())},
             {QStringLiteral("droppedGroups"), qint64(report.droppedGroups.size())}}};
}

void remember(const RuleStorageContext& context, const QByteArray& bytes) {
    if (context.memory) {
        context.memory->remember(bytes);
    }
}

void forget(const RuleStorageContext& context) {
    if (context.memory) {
        context.memory->forget();
    }
}

/// Whether the rules file on disk is a document we can stand behind; throws its error when
/// not. A file that holds the bytes last read or written here was checked then: true for it.
bool checkFileOnDisk(const RuleStorageContext& context, const QString& rulesFile) {
    if (context.memory && context.memory->holdsFile(rulesFile)) {
        return true;
    }
    forget(context);
    decodeValidatedRules(readRuleFileBytes(rulesFile), rulesFile);
    return false;
}

// Small enough to stay in the cache while both hashes read it, and while a save's encoder
// writes it and the kernel copies it into the file.
constexpr qsizetype kFingerprintBlockBytes = RuleFileMemory::kBlockBytes;

} // namespace

// Each block is hashed on its own, with seeds from its place, and the hashes fold in block
// order: the blocks of bytes in memory are hashed on several threads, those of a file as they
// are read, to the same fingerprint.
class RuleFileMemory::Hashing final {
public:
    struct Block {
        qsizetype size = 0;
        size_t first = 0;
        size_t second = 0;
    };

    static Block hash(QByteArrayView block, qsizetype index) {
        // Two fixed seeds give two independent 64-bit hashes.
        const auto place = size_t(index) * size_t(0x9e3779b97f4a7c15);
        return {block.size(), qHash(block, size_t(0x6d69766f72756c65) ^ place),
                qHash(block, size_t(0x72756c6573666c65) + place)};
    }
    void add(QByteArrayView block) { fold(hash(block, m_blocks)); }
    void fold(const Block& block) {
        m_fingerprint.size += block.size;
        m_fingerprint.first = std::rotl(m_fingerprint.first, 7) ^ block.first;
        m_fingerprint.second = std::rotl(m_fingerprint.second, 11) ^ block.second;
        ++m_blocks;
    }
    const Fingerprint& fingerprint() const { return m_fingerprint; }

private:
    Fingerprint m_fingerprint;
    qsizetype m_blocks = 0;
};

RuleFileMemory::Fingerprint RuleFileMemory::fingerprint(const QByteArray& bytes) {
    const qsizetype count = (bytes.size() + kFingerprintBlockBytes - 1) / kFingerprintBlockBytes;
    std::vector<Hashing::Block> blocks(static_cast<size_t>(count));
    forEachRunInParallel(int(count), [&](int index) {
        const qsizetype at = qsizetype(index) * kFingerprintBlockBytes;
        blocks[size_t(index)] = Hashing::hash(
            QByteArrayView(bytes).sliced(at, std::min(kFingerprintBlockBytes, bytes.size() - at)), index);
    });
    Hashing hashing;
    for (const Hashing::Block& block : blocks) {
        hashing.fold(block);
    }
    return hashing.fingerprint();
}

bool RuleFileMemory::holdsFile(const QString& path) const {
    if (!m_known) {
        return false;
    }
    if (holdsUnchangedFile(path)) {
        return true;
    }
    Hashing hashing;
    readFileInBlocks(path, kFingerprintBlockBytes, [&](QByteArrayView block) { hashing.add(block); });
    return hashing.fingerprint() == *m_known;
}

bool RuleFileMemory::holdsUnchangedFile(const QString& path) const {
    return m_known && m_version && readFileVersion(path) == m_version;
}

void RuleFileMemory::remember(const QByteArray& bytes) {
    m_known = fingerprint(bytes);
    m_version.reset();
}

void RuleFileMemory::remember(const Hashing& hashing, const FileVersion& version) {
    m_known = hashing.fingerprint();
    m_version = version;
}

bool RuleFileMemory::holds(const Hashing& hashing) const {
    return m_known && *m_known == hashing.fingerprint();
}

bool RuleFileMemory::holds(const QByteArray& bytes) const {
    return m_known && m_known->size == bytes.size() && *m_known == fingerprint(bytes);
}

RuleLoadResult loadRules(const RuleStorageContext& context, std::vector<HandledStorageError>& handled) {
    prepare(context, handled);
    const QString rulesFile = context.rulesFile();
    if (!entryAttributes(rulesFile)) {
        return {RuleFile{}, std::nullopt};
    }
    // A link that leads nowhere (its target's folder not there yet, a loop) is a rules file that
    // cannot be read, never a missing one.
    linkedFileTarget(rulesFile);
    forget(context);
    const QByteArray bytes = readRuleFileBytes(rulesFile);
    try {
        RuleLoadResult result{decodeValidatedRules(bytes, rulesFile), std::nullopt};
        remember(context, bytes);
        return result;
    } catch (const RuleRepositoryError& error) {
        if (error.kind() == RuleRepositoryError::Kind::unsupportedSchemaVersion) {
            throw;
        }
        std::optional<RuleLoadResult> recovered = recoverFromBackups(bytes, rulesFile, context.now);
        if (!recovered) {
            recovered = repairRuleFile(bytes, rulesFile, context.now);
        }
        if (!recovered) {
            throw;
        }
        recovered->recovery->damage = error.message();
        handled.push_back(recoveryEvent(*recovered->recovery));
        return std::move(*recovered);
    }
}

void saveRules(const RuleStorageContext& context, const RuleFile& file,
               std::vector<HandledStorageError>& handled) {
    if (file.schemaVersion != RuleFile::kSupportedSchemaVersion) {
        throw RuleRepositoryError::unsupportedSchemaVersion(file.schemaVersion);
    }
    file.validate();
    prepare(context, handled);
    const QString rulesFile = context.rulesFile();
    createFolders(QFileInfo(rulesFile).absolutePath(), FileAccess::ownerOnly);
    // A rules file kept as a link is written through it: the file it leads to is replaced, in
    // its own folder, and the link stays. One that leads nowhere is not saved through.
    const QString target = linkedFileTarget(rulesFile);
    const bool replacing = fileExists(target);
    // The file this repository wrote, untouched since, is about to be replaced whole: its
    // backups can be further names for it instead of copies. One that others wrote may still be
    // written into by them, so its backups are copies.
    const RulesFileBackup backup =
        replacing && context.memory && context.memory->holdsUnchangedFile(rulesFile) ? RulesFileBackup::link
                                                                                     : RulesFileBackup::copy;
    // What is on disk must be a document we can stand behind before it is rotated into the
    // backups and replaced; a damaged file waits for the load's recovery. Checked before
    // anything is made beside it: where a link leads may be no place to write (a device).
    const bool holdsRemembered = replacing && checkFileOnDisk(context, rulesFile);
    // Encoded straight into a new file beside the one it replaces, a block at a time: the text
    // is never held whole. A document that cannot be written leaves the rules file and its
    // backups as they were.
    StagedFile staged(target, FileAccess::ownerOnly);
    RuleFileMemory::Hashing hashing;
    file.writeJson(kFingerprintBlockBytes, [&](QByteArrayView block) {
        staged.write(block);
        hashing.add(block);
    });
    if (holdsRemembered && context.memory->holds(hashing)) {
        // The file already holds these very bytes: rewriting it would only rotate a copy of it
        // into the backups. The staged file goes with `staged`.
        return;
    }
    if (replacing) {
        // The backups stay beside the rules file's own name, a link's too.
        rotateTimedBackups(rulesFile, context.now, context.calendar, backup);
        rotateLatestBackups(rulesFile, backup);
    }
    forget(context);
    const FileVersion written = staged.commit();
    if (context.memory) {
        context.memory->remember(hashing, written);
    }
}

RuleBackupSnapshot makeBackupSnapshot(const RuleBackupSource& source,
                                      const std::optional<RuleFile>& current) {
    RuleBackupSnapshot snapshot;
    snapshot.id = snapshotID(source);
    snapshot.tier = source.tier;
    snapshot.createdAt = distantPast();
    try {
        const FileAttributes attributes = readFileAttributes(source.path);
        snapshot.createdAt = attributes.modifiedAt;
        snapshot.byteCount = attributes.size;
    } catch (const StorageFileError&) {
    }
    RuleFile document;
    try {
        document = decodeValidatedRules(readRuleFileBytes(source.path));
    } catch (const RuleCodedError& error) {
        snapshot.validation = RuleBackupValidation::invalid(error.message());
        return snapshot;
    }
    for (const AutomationRule& rule : document.rules) {
        snapshot.ruleTitles.append(rule.title);
    }
    for (const RuleGroup& group : document.groups) {
        snapshot.groupTitles.append(group.title);
    }
    snapshot.validation = RuleBackupValidation::valid();
    snapshot.matchesCurrentRules = current && *current == document;
    return snapshot;
}

std::vector<RuleBackupSnapshot> listRuleBackups(const RuleStorageContext& context,
                                                std::vector<HandledStorageError>& handled) {
    prepare(context, handled);
    const std::vector<RuleBackupSource> sources = listBackupSources(context.rulesFile());
    std::optional<RuleFile> current;
    const auto currentSource =
        std::find_if(sources.begin(), sources.end(),
                     [](const RuleBackupSource& source) { return source.tier == RuleBackupTier::current; });
    if (currentSource != sources.end()) {
        current = readValidDocument(currentSource->path);
    }
    std::vector<RuleBackupSnapshot> snapshots;
    snapshots.reserve(sources.size());
    for (const RuleBackupSource& source : sources) {
        snapshots.push_back(makeBackupSnapshot(source, current));
    }
    std::stable_sort(snapshots.begin(), snapshots.end(),
                     [](const RuleBackupSnapshot& a, const RuleBackupSnapshot& b) {
                         if (a.tier != b.tier) {
                             return int(a.tier) < int(b.tier);
                         }
                         return a.createdAt > b.createdAt;
                     });
    return snapshots;
}

void writeBeforeRestoreBackup(const RuleStorageContext& context, const RuleFile& file,
                              const QByteArray& encoded) {
    const QString rulesFile = context.rulesFile();
    for (const RuleBackupSource& source : listBackupSources(rulesFile)) {
        if (source.tier == RuleBackupTier::current) {
            continue;
        }
        const std::optional<RuleFile> backup = readValidDocument(source.path);
        if (backup && *backup == file) {
            return;
        }
    }
    writeFileAtomically(beforeRestoreBackupPath(rulesFile, context.now, QUuid::createUuid()), encoded,
                        std::nullopt, FileAccess::ownerOnly);
    pruneBackupTier(rulesFile, RuleBackupTier::beforeRestore);
}

RuleFile restoreRuleBackup(const RuleStorageContext& context, const QString& backupID,
                           const RuleFile& current, std::vector<HandledStorageError>& handled) {
    prepare(context, handled);
    forget(context);
    const QString rulesFile = context.rulesFile();
    const std::vector<RuleBackupSource> sources = listBackupSources(rulesFile);
    const auto chosen = std::find_if(sources.begin(), sources.end(), [&](const RuleBackupSource& source) {
        return snapshotID(source) == backupID;
    });
    if (chosen == sources.end() || chosen->tier == RuleBackupTier::current) {
        throw RuleRepositoryError::backupSnapshotUnavailable();
    }
    QByteArray backupBytes;
    RuleFile restored;
    try {
        backupBytes = readRuleFileBytes(chosen->path);
        restored = decodeValidatedRules(backupBytes);
    } catch (const RuleCodedError& error) {
        throw RuleRepositoryError::backupSnapshotNotRestorable(error.message());
    }

    if (current.schemaVersion != RuleFile::kSupportedSchemaVersion) {
        throw RuleRepositoryError::unsupportedSchemaVersion(current.schemaVersion);
    }
    current.validate();
    const QByteArray currentEncoded = encodeRuleFile(current);

    // A missing or damaged rules file blocks the restore: the load's recovery deals with it.
    const QByteArray primary = readRuleFileBytes(rulesFile);
    decodeValidatedRules(primary, rulesFile);

    writeBeforeRestoreBackup(context, current, currentEncoded);

    // Staged beside the rules file (where its link leads) and read back before anything is
    // replaced; removed on every way out that does not put it in place.
    StagedFile staged(linkedFileTarget(rulesFile), FileAccess::ownerOnly);
    staged.write(backupBytes);
    decodeValidatedRules(readRuleFileBytes(staged.path()));
    if (context.whileRestoring) {
        context.whileRestoring();
    }

    QByteArray again;
    try {
        again = readRuleFileBytes(rulesFile);
    } catch (const RuleCodedError&) {
        throw RuleRepositoryError::primaryChangedDuringRecovery();
    }
    if (again != primary) {
        throw RuleRepositoryError::primaryChangedDuringRecovery();
    }
    staged.commit();
    remember(context, backupBytes);
    return restored;
}

} // namespace mivo
